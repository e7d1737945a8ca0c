#pragma once

#include <cstdint>

namespace orvalis {

// The helper's one notion of time: milliseconds on a clock that never steps backwards. The idle
// exit and the per-connection deadlines read it, so tests drive both with a fake.
class HelperClock {
public:
    virtual ~HelperClock() = default;
    virtual std::int64_t nowMs() const = 0;

    // CLOCK_BOOTTIME: a helper that sat idle across a suspend has been idle all that time.
    static const HelperClock& system();
};

} // namespace orvalis
