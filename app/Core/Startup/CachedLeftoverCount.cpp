#include "app/Core/Startup/CachedLeftoverCount.h"

namespace orvalis {

CachedLeftoverCount::CachedLeftoverCount(const Clock& clock, StartupLeftover::FileExists exists, QStringList searchPath)
    : clock_(clock), exists_(std::move(exists)), searchPath_(std::move(searchPath))
{
}

int CachedLeftoverCount::count(const QList<StartupItem>& items)
{
    const double now = clock_.monotonic();
    // Comparing an unchanged list costs nothing: it shares its data with the kept copy.
    const bool fresh = checkedAt_ && now - *checkedAt_ < recheckSeconds && items == items_;
    if (fresh) return count_;
    count_ = StartupLeftover::leftoverCount(items, exists_, searchPath_);
    items_ = items;
    checkedAt_ = now;
    return count_;
}

} // namespace orvalis
