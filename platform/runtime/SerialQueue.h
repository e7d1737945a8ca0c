#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvalis {

class RepeatingTimer;

// Thrown by SerialQueue::sync when called from the queue's own thread, which would deadlock.
class SerialQueueDeadlock : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A named worker thread that runs tasks one at a time, in the order they were posted, plus the
// repeating timers attached to it. Destroying the queue runs the tasks already posted, then
// joins the thread.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

    void async(std::function<void()> task);
    // Runs the task on the queue and waits for it. Throws SerialQueueDeadlock on the queue's
    // own thread instead of hanging.
    void sync(const std::function<void()>& task);

    template <class F>
    auto syncResult(F&& f) -> decltype(f())
    {
        using R = decltype(f());
        if constexpr (std::is_void_v<R>) {
            sync(std::function<void()>(std::forward<F>(f)));
        } else {
            std::optional<R> result;
            sync([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

private:
    friend class RepeatingTimer;
    struct TimerSlot;
    using SteadyTime = std::chrono::steady_clock::time_point;

    void run();
    std::shared_ptr<TimerSlot> attachTimer(std::function<void()> handler);
    void detach(const TimerSlot* slot);
    void reschedule(TimerSlot* slot, SteadyTime deadline, std::chrono::nanoseconds interval,
                    std::chrono::nanoseconds leeway);
    void cancel(TimerSlot* slot);
    // The earliest armed timer that is due at `now`, or null; the caller holds mutex_.
    std::shared_ptr<TimerSlot> dueTimerLocked(SteadyTime now, SteadyTime& nextDeadline);

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable timerIdle_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::shared_ptr<TimerSlot>> timers_;
    const TimerSlot* runningTimer_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace orvalis
