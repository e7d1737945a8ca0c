/*
 * Measures a SerialQueue's synchronous round trip next to a hand-built mutex and
 * condition-variable handoff. The queue's overhead reads as the gap between the two.
 */
#include "platform/runtime/SerialQueue.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// Baseline: the bare cost of waking another thread and waiting for its answer.
static void BM_ThreadHandoffBaseline(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable cv;
    int posted = 0, done = 0;
    bool stop = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // One condition variable serves both directions, hence notify_all. The worker wakes
            // for a new post or for stop.
            cv.wait(lock, [&] { return stop || posted > done; });
            if (stop) return;
            ++done;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        ++posted;
        cv.notify_all();
        // Waits until the worker has caught up, so each iteration is exactly one handoff and its
        // answer.
        cv.wait(lock, [&] { return done == posted; });
    }
    {
        // stop is set under the lock, so the worker cannot check it and then sleep past the
        // wake-up.
        std::lock_guard lock(mutex);
        stop = true;
    }
    cv.notify_all();
    worker.join();
}
BENCHMARK(BM_ThreadHandoffBaseline);

static void BM_SerialQueueSyncRoundTrip(benchmark::State& state)
{
    orvalis::SerialQueue queue("Orvalis.bench");
    int counter = 0;
    for (auto _ : state) queue.sync([&] { ++counter; });
    // Keeps the increments from being optimised away.
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_SerialQueueSyncRoundTrip);

BENCHMARK_MAIN();
