/*
 * Posts tasks through Qt's queued invocation on the application object, so each one runs later
 * from the event loop of that object's thread.
 */
#include "platform/runtime/MainExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvalis {
namespace {

class QtMainExecutor final : public MainExecutor {
public:
    void post(std::function<void()> task) override
    {
        auto* app = QCoreApplication::instance();
        // With no application object the task is dropped and never run.
        if (!app) return;
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
};

} // namespace

MainExecutor& MainExecutor::application()
{
    static QtMainExecutor executor;
    return executor;
}

} // namespace orvalis
