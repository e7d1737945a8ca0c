#pragma once

#include "platform/runtime/Clock.h"

#include <atomic>

namespace orvalis {

// A clock the test sets by hand. Wall time and monotonic time move independently so tests can
// step the wall clock backwards while monotonic time keeps going.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Date start = Date::fromSecondsSince1970(1'700'000'000)) : wall_(start.secondsSince1970) {}

    Date now() const override { return Date::fromSecondsSince1970(wall_.load()); }
    double monotonic() const override { return monotonic_.load(); }
    double uptime() const override { return uptime_.load(); }

    void setNow(Date date) { wall_ = date.secondsSince1970; }
    void setUptime(double seconds) { uptime_ = seconds; }
    // Moves every clock forward by the same amount, as real time does.
    void advance(double seconds)
    {
        wall_ = wall_.load() + seconds;
        monotonic_ = monotonic_.load() + seconds;
        uptime_ = uptime_.load() + seconds;
    }

private:
    std::atomic<double> wall_;
    std::atomic<double> monotonic_{1000};
    std::atomic<double> uptime_{1000};
};

} // namespace orvalis
