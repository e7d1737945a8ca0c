#pragma once

#include "app/Core/Startup/StartupItem.h"
#include "app/Core/Startup/StartupLeftover.h"
#include "platform/runtime/Clock.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace orvalis {

// How many startup entries are leftovers, for a caller that asks on every sampling pass. Each
// check looks every entry's program up on disk (a bare name in every directory of the search
// path), while programs come and go only when something is installed or removed. So the count
// is worked out again at once when the entries change, and otherwise at most every
// `recheckSeconds` of monotonic time: a program that vanishes or reappears under unchanged
// entries shows in the count within that interval.
class CachedLeftoverCount {
public:
    static constexpr double recheckSeconds = 60;

    explicit CachedLeftoverCount(const Clock& clock, StartupLeftover::FileExists exists = StartupLeftover::existsOnDisk,
                                 QStringList searchPath = StartupLeftover::searchPath());

    int count(const QList<StartupItem>& items);

private:
    const Clock& clock_;
    StartupLeftover::FileExists exists_;
    QStringList searchPath_;
    QList<StartupItem> items_;
    std::optional<double> checkedAt_;
    int count_ = 0;
};

} // namespace orvalis
