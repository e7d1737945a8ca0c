#include "platform/runtime/Clock.h"

#include <time.h>

namespace orvalis {
namespace {

double secondsOf(clockid_t id)
{
    timespec ts{};
    if (clock_gettime(id, &ts) != 0) return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

class SystemClock final : public Clock {
public:
    Date now() const override { return Date::fromSecondsSince1970(secondsOf(CLOCK_REALTIME)); }
    double monotonic() const override { return secondsOf(CLOCK_BOOTTIME); }
    // CLOCK_MONOTONIC stops while the machine sleeps, which is what "uptime" shows.
    double uptime() const override { return secondsOf(CLOCK_MONOTONIC); }
};

} // namespace

const Clock& Clock::system()
{
    static const SystemClock clock;
    return clock;
}

} // namespace orvalis
