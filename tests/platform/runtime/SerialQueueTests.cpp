/*
 * Tests SerialQueue, which runs posted tasks one at a time on its own worker thread, and
 * RepeatingTimer, which fires a handler on such a queue. sync returns only after every earlier
 * task, so an empty sync serves as a barrier before results are checked. The timer tests poll
 * atomics against a five-second deadline so a broken timer fails the test rather than hangs it.
 */
#include "platform/runtime/RepeatingTimer.h"
#include "platform/runtime/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace orvalis;
using namespace std::chrono_literals;

TEST(SerialQueue, RunsTasksInOrderOnOneThread)
{
    SerialQueue queue("Orvalis.test");
    std::vector<int> order;
    std::thread::id worker;
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            // The first task records the worker's id so every later task can check it ran on that
            // same thread.
            if (i == 0) worker = std::this_thread::get_id();
            EXPECT_EQ(std::this_thread::get_id(), worker);
            order.push_back(i);
        });
    // The empty sync returns only after the 100 async tasks ahead of it, so order is complete when
    // read.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(queue.syncResult([] { return 7; }), 7);
}

TEST(SerialQueue, SyncFromItsOwnThreadIsCaughtInsteadOfDeadlocking)
{
    SerialQueue queue("Orvalis.test");
    bool caught = false;
    queue.sync([&] {
        try {
            // A nested sync from the worker would wait on itself; the queue must throw
            // SerialQueueDeadlock instead.
            queue.sync([] {});
        } catch (const SerialQueueDeadlock&) {
            caught = true;
        }
    });
    EXPECT_TRUE(caught);
}

TEST(SerialQueue, DestructionRunsTasksAlreadyPosted)
{
    std::atomic<int> ran{0};
    {
        SerialQueue queue("Orvalis.test");
        // The queue's destructor must finish all ten posted tasks before returning.
        for (int i = 0; i < 10; ++i) queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 10);
}

TEST(RepeatingTimer, FiresRepeatedlyAndStopsWhenCancelled)
{
    SerialQueue queue("Orvalis.test");
    std::atomic<int> fired{0};
    RepeatingTimer timer(queue, [&] { ++fired; });
    timer.schedule(0ms, 10ms);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fired < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_GE(fired.load(), 3);
    timer.cancel();
    const int afterCancel = fired;
    // Fifty milliseconds is five periods of the 10 ms timer; none may fire after cancel.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fired.load(), afterCancel);
}

TEST(RepeatingTimer, FiringsMissedDuringALongTaskAreMergedIntoOne)
{
    SerialQueue queue("Orvalis.test");
    std::atomic<int> fired{0};
    RepeatingTimer* self = nullptr;
    // The handler stops the timer on its first run: firings that were queued up behind the long
    // task (instead of merged) would still run afterwards and push the count past one.
    RepeatingTimer timer(queue, [&] {
        ++fired;
        self->cancel();
    });
    self = &timer;
    // The queue stays busy for 200 ms, so about twenty 10 ms firings fall due while none can run.
    queue.async([] { std::this_thread::sleep_for(200ms); }); // many intervals fall due meanwhile
    timer.schedule(0ms, 10ms);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fired < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    // Barrier: any firing still queued would run before this returns and push the count past one.
    queue.sync([] {});
    EXPECT_EQ(fired.load(), 1) << "missed firings must not be queued up";
}

TEST(RepeatingTimer, CanBeRescheduledFromAnotherThreadAndFromItsHandler)
{
    SerialQueue queue("Orvalis.test");
    std::atomic<int> fired{0};
    RepeatingTimer* self = nullptr;
    RepeatingTimer timer(queue, [&] {
        if (++fired == 1) self->schedule(1h, 1h); // slow down from inside the handler
    });
    self = &timer;
    timer.schedule(1h, 1h);
    // Rescheduling from another thread must replace the hour-long wait with an immediate start;
    // the handler then pushes the next firing an hour out, so the count must stay at one.
    std::thread([&] { timer.schedule(0ms, 5ms); }).join();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fired < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fired.load(), 1);
}
