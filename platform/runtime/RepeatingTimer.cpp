/*
 * Acts as a thin handle over a SerialQueue timer slot. Construction attaches the handler, schedule
 * turns the relative delay into an absolute steady-clock deadline, and destruction detaches the
 * slot.
 */
#include "platform/runtime/RepeatingTimer.h"

namespace orvalis {

RepeatingTimer::RepeatingTimer(SerialQueue& queue, std::function<void()> handler)
    : queue_(queue), slot_(queue.attachTimer(std::move(handler)))
{
}

RepeatingTimer::~RepeatingTimer()
{
    queue_.detach(slot_.get());
}

void RepeatingTimer::schedule(Duration delay, Duration interval, Duration leeway)
{
    queue_.reschedule(slot_.get(), std::chrono::steady_clock::now() + delay, interval, leeway);
}

void RepeatingTimer::cancel()
{
    queue_.cancel(slot_.get());
}

} // namespace orvalis
