/*
 * Exercises the static render step on hand-built buffers. It covers how input channels past the
 * device's are routed to output channels, how missing data and short buffers are handled, and how
 * the gain ramps from its current value to its target within one cycle. Each case fills its
 * outputs with 7s so that untouched samples show.
 */
#include "app/Audio/ProcessTap.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvalis {
namespace {

// Buffers with their own storage; `null` buffers carry no data pointer.
struct Buffers {
    struct Spec {
        std::uint32_t channels;
        std::vector<float> samples; // interleaved
        bool null = false;
        std::uint32_t byteSize = 0; // 0: the samples' size
    };

    // The specs are moved in before list is built, so list's data pointers point into this
    // object's own samples; a copied Buffers would still point at the source.
    explicit Buffers(std::vector<Spec> specs) : specs(std::move(specs))
    {
        for (Spec& spec : this->specs) {
            // A set byteSize can claim fewer bytes than the samples hold, making a buffer shorter
            // than its data.
            const auto bytes = spec.byteSize ? spec.byteSize : std::uint32_t(spec.samples.size() * sizeof(float));
            list.push_back(AudioBuffer{spec.channels, bytes, spec.null ? nullptr : spec.samples.data()});
        }
    }

    std::vector<Spec> specs;
    std::vector<AudioBuffer> list;
};

struct RenderCase {
    const char* what;
    std::vector<Buffers::Spec> input;
    std::vector<Buffers::Spec> output; // filled with 7s to see what is written
    std::uint32_t tapChannels;
    std::vector<std::vector<float>> expected;
};

std::vector<float> sevens(std::size_t count) { return std::vector<float>(count, 7.0f); }

TEST(RenderTests, RoutesTapChannelsToOutputChannels)
{
    // The tap's channels are the last tapChannels input channels. At gain 0.5, tap samples 1, 2,
    // 3, 4 come out as 0.5, 1, 1.5, 2, and the device's 9s never appear.
    const std::vector<RenderCase> cases = {
        {"mono tap feeds both channels of a stereo output", {{1, {1, 2, 3}}}, {{2, sevens(6)}}, 1,
         {{0.5f, 0.5f, 1, 1, 1.5f, 1.5f}}},
        {"stereo tap into four channels: 2 and 3 silent", {{2, {1, 2, 3, 4}}}, {{4, sevens(8)}}, 2,
         {{0.5f, 1, 0, 0, 1.5f, 2, 0, 0}}},
        {"channel index runs on across two mono outputs", {{2, {1, 2, 3, 4}}}, {{1, sevens(2)}, {1, sevens(2)}}, 2,
         {{0.5f, 1.5f}, {1, 2}}},
        {"device channels come first in separate buffers", {{2, {9, 9, 9, 9}}, {2, {1, 2, 3, 4}}}, {{2, sevens(4)}}, 2,
         {{0.5f, 1, 1.5f, 2}}},
        {"device channels come first in one buffer", {{4, {9, 9, 1, 2, 9, 9, 3, 4}}}, {{2, sevens(4)}}, 2,
         {{0.5f, 1, 1.5f, 2}}},
        {"fewer input frames leave a zero tail", {{1, {1, 2}}}, {{1, sevens(4)}}, 1, {{0.5f, 1, 0, 0}}},
        {"more tap channels than input channels: all input is tap", {{2, {1, 2, 3, 4}}}, {{2, sevens(4)}}, 8,
         {{0.5f, 1, 1.5f, 2}}},
        {"no input channels: silence", {}, {{2, sevens(4)}}, 2, {{0, 0, 0, 0}}},
        {"an input buffer without data is silent", {{2, {1, 2, 3, 4}, true}}, {{2, sevens(4)}}, 2, {{0, 0, 0, 0}}},
        {"an output buffer without data is skipped but counts its channels", {{2, {1, 2, 3, 4}}},
         {{1, sevens(2), true}, {1, sevens(2)}}, 2, {{7, 7}, {1, 2}}},
    };
    for (const RenderCase& c : cases) {
        Buffers input(c.input);
        Buffers output(c.output);
        GainState state(0.5f);
        ProcessTap::render(input.list, output.list, c.tapChannels, state);
        for (std::size_t b = 0; b < c.expected.size(); ++b)
            EXPECT_EQ(output.specs[b].samples, c.expected[b]) << c.what << ", output buffer " << b;
        // Without setTarget the target equals the starting gain, so no case may move it.
        EXPECT_EQ(state.current, 0.5f) << c.what;
    }
}

TEST(RenderTests, RampsFromCurrentToTargetAcrossOneBufferByAddition)
{
    for (const std::uint32_t frames : {512u, 480u}) {
        GainState state(1.0f);
        state.setTarget(0.5f);
        Buffers input({{1, std::vector<float>(frames, 1.0f)}});
        Buffers output({{1, sevens(frames)}, {1, sevens(frames)}});
        ProcessTap::render(input.list, output.list, 1, state);

        // 480 frames give an inexact step, so the exact comparison below holds only if render also
        // adds the step once per frame, starting from 1.0.
        const float step = (0.5f - 1.0f) / float(frames);
        float g = 1.0f;
        for (std::uint32_t f = 0; f < frames; ++f) {
            g = g + step;
            ASSERT_EQ(output.specs[0].samples[f], g) << frames << " frames, frame " << f;
            // Every buffer of the cycle ramps from the same gain.
            ASSERT_EQ(output.specs[1].samples[f], g) << frames << " frames, frame " << f;
        }
        // After the last frame the gain stands at the target and is kept as current.
        EXPECT_EQ(state.current, 0.5f);

        // The next cycle holds the target throughout.
        ProcessTap::render(input.list, output.list, 1, state);
        EXPECT_EQ(output.specs[0].samples, std::vector<float>(frames, 0.5f)) << frames << " frames";
    }
}

TEST(RenderTests, ACycleWithoutAWholeFrameLeavesTheGainWhereItWas)
{
    GainState state(0.5f);
    state.setTarget(1.5f);
    Buffers input({{2, {1, 2, 3, 4}}});
    // Four bytes in a two-channel buffer hold half a frame, so the cycle has no whole frame.
    Buffers output({{2, sevens(2), false, 4}});
    ProcessTap::render(input.list, output.list, 2, state);
    // With no frame rendered there is no ramp step, so current stays at 0.5 even though the target
    // is 1.5.
    EXPECT_EQ(state.current, 0.5f);

    // Gains above 1 are not clipped.
    Buffers whole({{1, sevens(1)}});
    Buffers loud(std::vector<Buffers::Spec>{{1, {1.0f}}});
    ProcessTap::render(loud.list, whole.list, 1, state);
    // One frame ramps from 0.5 by a step of 1.0 to 1.5, and the sample 1.0 times 1.5 passes
    // through unclipped.
    EXPECT_EQ(whole.specs[0].samples[0], 1.5f);
    EXPECT_EQ(state.current, 1.5f);
}

} // namespace
} // namespace orvalis
