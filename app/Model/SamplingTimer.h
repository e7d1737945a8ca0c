#pragma once

#include "platform/runtime/RepeatingTimer.h"
#include "platform/runtime/SerialQueue.h"

#include <functional>
#include <memory>

namespace orvalis {

// The timer that drives the sampling passes. An interface so tests can fire passes by hand and
// see every reschedule.
class SamplingTimer {
public:
    virtual ~SamplingTimer() = default;
    // First firing after `delay` seconds, then every `interval`, up to `leeway` late.
    virtual void schedule(double delay, double interval, double leeway) = 0;

    using Factory = std::function<std::unique_ptr<SamplingTimer>(SerialQueue& queue, std::function<void()> handler)>;
    // A repeating timer on the queue.
    static Factory repeating();
};

} // namespace orvalis
