#pragma once

#include <functional>

namespace orvalis {

// Posts work to the main (GUI) thread. Published state changes only there.
class MainExecutor {
public:
    virtual ~MainExecutor() = default;
    virtual void post(std::function<void()> task) = 0;

    // The executor of the running application: Qt's queued invocation on the object living in
    // QCoreApplication's thread. Requires a QCoreApplication.
    static MainExecutor& application();
};

} // namespace orvalis
