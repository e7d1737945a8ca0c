#pragma once

#include "platform/runtime/Date.h"

namespace orvalis {

// Every "now" the system asks for comes through a Clock, so tests can drive time.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time; may step when the user or NTP changes it.
    virtual Date now() const = 0;
    // Seconds on a clock that never steps backwards (includes time spent suspended).
    virtual double monotonic() const = 0;
    // Seconds since boot, excluding time spent suspended.
    virtual double uptime() const = 0;

    // The real clocks of this machine.
    static const Clock& system();
};

} // namespace orvalis
