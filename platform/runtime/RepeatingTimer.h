#pragma once

#include "platform/runtime/SerialQueue.h"

#include <chrono>
#include <functional>
#include <memory>

namespace orvalis {

// A timer whose handler runs on a SerialQueue, between that queue's tasks.
// - schedule() arms it: first firing after `delay`, then every `interval`, allowing the
//   system to fire up to `leeway` late so wake-ups can be batched. It may be called from any
//   thread, also from the handler itself, and replaces the previous schedule.
// - Firings that fall due while the queue is busy are merged into one: after a long task the
//   handler runs once, and the schedule keeps its phase.
// - Destroying or cancelling the timer waits for a running handler unless called from it.
class RepeatingTimer {
public:
    using Duration = std::chrono::nanoseconds;

    RepeatingTimer(SerialQueue& queue, std::function<void()> handler);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void schedule(Duration delay, Duration interval, Duration leeway = Duration::zero());
    void cancel();

private:
    SerialQueue& queue_;
    std::shared_ptr<SerialQueue::TimerSlot> slot_;
};

} // namespace orvalis
