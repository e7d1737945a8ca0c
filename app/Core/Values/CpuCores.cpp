/*
 * Reports the processor count, read once and at least 1, unless tests have pinned a positive
 * count, which then wins on every call.
 */
#include "app/Core/Values/CpuCores.h"

#include "platform/runtime/ProcessorCount.h"

#include <algorithm>
#include <atomic>

namespace orvalis {

namespace {
std::atomic<int> pinnedCores{0};
}

double cpuCores()
{
    if (const int pinned = pinnedCores.load(std::memory_order_relaxed); pinned > 0) return pinned;
    static const double machine = std::max(1, activeProcessorCount());
    return machine;
}

void setCpuCoresForTesting(int cores)
{
    pinnedCores.store(std::max(cores, 0), std::memory_order_relaxed);
}

} // namespace orvalis
