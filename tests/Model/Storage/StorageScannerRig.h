#pragma once

#include "app/Model/StorageScanner.h"
#include "platform/fake/FakeClock.h"
#include "platform/runtime/MainExecutor.h"

#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <gtest/gtest.h>

namespace orvalis::test {

// A main executor that tests pump by hand and can wait, with a generous deadline, until the
// workers have posted something.
class WaitingExecutor final : public MainExecutor {
public:
    void post(std::function<void()> task) override
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_all();
    }

    // Runs posted tasks until `done` holds; false when it never did.
    template <class Done>
    bool pumpUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                if (!posted_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return false;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
        return true;
    }

    // Runs what has been posted so far, without waiting for more.
    void drain()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

// Scripted measurements: each kind answers from a table, and kinds in `latched` wait until the
// test releases them (or the scan is stopped).
class ScriptedMeasure {
public:
    QHash<StorageKind, StorageCategory> answers;

    void latch(StorageKind kind)
    {
        std::lock_guard lock(mutex_);
        latched_.insert(kind);
    }
    void release(StorageKind kind)
    {
        std::lock_guard lock(mutex_);
        latched_.remove(kind);
        changed_.notify_all();
    }
    // Waits until a measurement of `kind` has begun `times` times in all.
    bool waitEntered(StorageKind kind, int times = 1)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_.count(kind) >= times; });
    }
    int measured(StorageKind kind)
    {
        std::lock_guard lock(mutex_);
        return int(entered_.count(kind));
    }

    std::optional<StorageCategory> operator()(StorageKind kind, std::stop_token stop)
    {
        std::unique_lock lock(mutex_);
        entered_.append(kind);
        changed_.notify_all();
        std::condition_variable_any& wake = changed_;
        wake.wait(lock, stop, [&] { return !latched_.contains(kind); });
        if (auto it = answers.constFind(kind); it != answers.constEnd()) return *it;
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    QSet<StorageKind> latched_;
    QList<StorageKind> entered_;
};

inline StorageItem item(StorageKind kind, const QString& id, qint64 bytes)
{
    return StorageItem{id, kind, id, std::nullopt, bytes, {}, std::nullopt};
}

inline StorageCategory category(StorageKind kind, QList<StorageItem> items,
                                StorageAction action = StorageAction::trash())
{
    qint64 bytes = 0;
    for (const StorageItem& entry : items) bytes += entry.bytes;
    return StorageCategory{kind, bytes, std::move(items), std::move(action), std::nullopt};
}

} // namespace orvalis::test
