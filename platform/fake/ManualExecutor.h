#pragma once

#include "platform/runtime/MainExecutor.h"

#include <deque>
#include <mutex>

namespace orvalis {

// A main executor that tests pump by hand: posted tasks wait until runPending().
class ManualExecutor final : public MainExecutor {
public:
    void post(std::function<void()> task) override
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }

    // Runs the tasks posted so far (and any they post in turn); returns how many ran.
    int runPending()
    {
        int count = 0;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) return count;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
            ++count;
        }
    }

    std::size_t pendingCount() const
    {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

} // namespace orvalis
