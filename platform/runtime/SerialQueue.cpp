/*
 * Runs one worker thread that drains posted tasks in order and fires attached timers between them.
 * One mutex guards all shared state: the task deque, the timer slots and the currently running
 * timer. wake_ rouses the worker on new work or new deadlines, and timerIdle_ lets cancel and
 * detach wait until a handler returns. Posted tasks are checked before timers on every pass. The
 * destructor's stop flag is only honoured once the task deque is empty, so remaining tasks still
 * run.
 */
#include "platform/runtime/SerialQueue.h"

#include <algorithm>

#include <pthread.h>
#include <sys/prctl.h>

namespace orvalis {

struct SerialQueue::TimerSlot {
    std::function<void()> handler;
    bool armed = false;
    SteadyTime deadline{};
    std::chrono::nanoseconds interval{};
    std::chrono::nanoseconds leeway{};
};

SerialQueue::SerialQueue(std::string label) : label_(std::move(label))
{
    thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        if (isCurrent())
            thread_.detach(); // the last task dropped the queue; nothing to wait for
        else
            thread_.join();
    }
}

void SerialQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialQueue::sync(const std::function<void()>& task)
{
    // Waiting here for a task queued behind the caller itself would never return.
    if (isCurrent()) throw SerialQueueDeadlock("sync called on its own queue " + label_);
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr failure;
    // The task captures the locals by reference; they outlive it because this call waits until
    // done is set.
    async([&] {
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    // An exception thrown by the task surfaces on the calling thread.
    if (failure) std::rethrow_exception(failure);
}

std::shared_ptr<SerialQueue::TimerSlot> SerialQueue::attachTimer(std::function<void()> handler)
{
    auto slot = std::make_shared<TimerSlot>();
    slot->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    timers_.push_back(slot);
    return slot;
}

void SerialQueue::detach(const TimerSlot* slot)
{
    std::unique_lock lock(mutex_);
    // Off the worker thread, this waits for a running handler of this slot to return. From inside
    // the handler, waiting would never end, so it is skipped.
    if (!isCurrent()) timerIdle_.wait(lock, [&] { return runningTimer_ != slot; });
    std::erase_if(timers_, [&](const auto& t) { return t.get() == slot; });
}

void SerialQueue::reschedule(TimerSlot* slot, SteadyTime deadline, std::chrono::nanoseconds interval,
                             std::chrono::nanoseconds leeway)
{
    {
        std::lock_guard lock(mutex_);
        slot->armed = true;
        slot->deadline = deadline;
        // The interval is at least 1 ns, so run() never divides by zero in its catch-up step.
        slot->interval = std::max(interval, std::chrono::nanoseconds(1));
        slot->leeway = leeway;
    }
    wake_.notify_one();
}

void SerialQueue::cancel(TimerSlot* slot)
{
    std::unique_lock lock(mutex_);
    slot->armed = false;
    // The slot is disarmed before the wait, so no new firing starts once the running one ends.
    if (!isCurrent()) timerIdle_.wait(lock, [&] { return runningTimer_ != slot; });
}

std::shared_ptr<SerialQueue::TimerSlot> SerialQueue::dueTimerLocked(SteadyTime now, SteadyTime& nextDeadline)
{
    std::shared_ptr<TimerSlot> due;
    // Only a strictly earlier deadline replaces due, so ties go to the timer that comes first in
    // timers_. nextDeadline also counts timers that are already due.
    nextDeadline = SteadyTime::max();
    for (const auto& timer : timers_) {
        if (!timer->armed) continue;
        if (timer->deadline <= now && (!due || timer->deadline < due->deadline)) due = timer;
        nextDeadline = std::min(nextDeadline, timer->deadline);
    }
    return due;
}

void SerialQueue::run()
{
    // Thread names are limited to 15 bytes; the tail of "Orvalis.xyz" is the useful part.
    const std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(pthread_self(), name.c_str());

    std::unique_lock lock(mutex_);
    for (;;) {
        if (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            task = nullptr; // destroy captures outside the lock
            lock.lock();
            continue;
        }
        if (stopping_) return;

        const auto now = std::chrono::steady_clock::now();
        SteadyTime nextDeadline;
        if (auto timer = dueTimerLocked(now, nextDeadline)) {
            // Every firing missed up to now collapses into this one; the schedule keeps its phase.
            const auto missed = (now - timer->deadline) / timer->interval;
            timer->deadline += timer->interval * (missed + 1);
            runningTimer_ = timer.get();
            // The handler is copied and timer still holds the slot, so the handler can run
            // unlocked even if the slot is detached meanwhile.
            auto handler = timer->handler;
            lock.unlock();
            handler();
            lock.lock();
            runningTimer_ = nullptr;
            timerIdle_.notify_all();
            continue;
        }
        if (nextDeadline == SteadyTime::max()) {
            // No timer is armed: sleep until async, reschedule or the destructor notifies.
            wake_.wait(lock);
        } else {
            // Leeway becomes the thread's timer slack, so the kernel may batch the wake-up.
            std::chrono::nanoseconds slack{50'000};
            // The 50 µs floor stays even when every timer due at that deadline asks for less
            // leeway.
            for (const auto& timer : timers_)
                if (timer->armed && timer->deadline == nextDeadline) slack = std::max(slack, timer->leeway);
            prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack.count()), 0, 0, 0);
            wake_.wait_until(lock, nextDeadline);
        }
    }
}

} // namespace orvalis
