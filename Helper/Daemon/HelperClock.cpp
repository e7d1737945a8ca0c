/*
 * Supplies the process-wide clock as a single static BootClock, built on the first call and shared
 * by every caller.
 */
#include "Helper/Daemon/HelperClock.h"

#include <ctime>

namespace orvalis {

namespace {

class BootClock final : public HelperClock {
public:
    std::int64_t nowMs() const override
    {
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        // Nanoseconds are truncated: 12 s and 999,999,999 ns give 12,999 ms.
        return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }
};

} // namespace

const HelperClock& HelperClock::system()
{
    static const BootClock clock;
    return clock;
}

} // namespace orvalis
