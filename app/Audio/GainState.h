#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace orvalis {

// The gain one tap plays at, shared between the engine and the real-time render code. The
// engine only stores `target`; `current` belongs to the render thread once the tap runs.
struct GainState {
    explicit GainState(float gain) : target(std::bit_cast<std::uint32_t>(gain)), current(gain) {}

    void setTarget(float gain) { target.store(std::bit_cast<std::uint32_t>(gain), std::memory_order_relaxed); }
    float loadTarget() const { return std::bit_cast<float>(target.load(std::memory_order_relaxed)); }

    // The wanted gain's bit pattern as a 32-bit float.
    std::atomic<std::uint32_t> target;
    // The gain reached at the end of the last rendered cycle.
    float current;
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

} // namespace orvalis
