/*
 * Checks that an IO cycle through a tap's block allocates nothing, by replacing global operator
 * new with one that counts calls while a flag is set. Eight cycles alternate the gain target
 * between 0 and 1.5, so every cycle ramps.
 */
#include "app/Audio/ProcessTap.h"
#include "platform/fake/audio/FakeAudioHal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
// Volatile, so the probe allocation below can't be optimised away and the counter is seen to move.
int* volatile probe = nullptr;
} // namespace

void* operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    // Zero-byte requests ask malloc for one byte, since malloc(0) may return null and this would
    // then throw on a valid request.
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace orvalis {
namespace {

TEST(RenderAllocationTests, AnIOCycleThroughTheTapsBlockAllocatesNothing)
{
    FakeAudioHal hal;
    hal.defaultDevice = 7;
    hal.deviceUIDs.insert(7, QStringLiteral("speakers"));
    auto created = ProcessTap::create(hal, {1, 2}, 7, 0.25f, QStringLiteral("Player"));
    auto* tap = std::get_if<std::unique_ptr<ProcessTap>>(&created);
    ASSERT_TRUE(tap && *tap);

    std::vector<float> device(2 * 512, 0.1f), tapped(2 * 512, 0.5f), out(2 * 512, 0.0f);
    const std::vector<AudioBuffer> input = {{2, std::uint32_t(device.size() * 4), device.data()},
                                            {2, std::uint32_t(tapped.size() * 4), tapped.data()}};
    const std::vector<AudioBuffer> output = {{2, std::uint32_t(out.size() * 4), out.data()}};

    allocations = 0;
    bool ran = true;
    counting = true;
    // Odd cycles target 1.5 and even ones 0, so the gain changes in every cycle.
    for (int cycle = 0; cycle < 8; ++cycle) {
        (*tap)->state().setTarget(cycle % 2 ? 1.5f : 0.0f);
        ran = hal.runCycle((*tap)->aggregateID(), input, output) && ran;
    }
    counting = false;

    EXPECT_TRUE(ran);
    EXPECT_EQ(allocations.load(), 0);
    // The counter does count: the check above is not vacuous.
    counting = true;
    probe = new int(1);
    counting = false;
    delete probe;
    EXPECT_EQ(allocations.load(), 1);
    // The last cycle ramped up to 1.5: its last frame carries the tap at that gain.
    EXPECT_FLOAT_EQ(out[out.size() - 2], 0.75f);
}

} // namespace
} // namespace orvalis
