/*
 * Renders one I/O cycle of a tap on the real-time thread. It takes the tap's channels from the end
 * of the input buffers and writes them to each output channel times a gain. That gain ramps from
 * the last cycle's end value to the engine's target. Output with no source frames is zeroed. Only
 * GainState::current is written here, so the next cycle starts its ramp where this one ended.
 */
#include "app/Audio/ProcessTap.h"

#include <algorithm>

namespace orvalis {

namespace {

// The input buffer holding input channel `channel`, and the channel's index inside it; null
// when no buffer holds it or the buffer carries no data.
const AudioBuffer* inputChannel(std::span<const AudioBuffer> input, std::uint64_t channel, std::uint32_t& local) noexcept
{
    // Channels are numbered across the buffers in turn: with buffers of 2 and 2 channels, channel
    // 3 lies in the second buffer with local index 1.
    for (const AudioBuffer& buffer : input) {
        if (channel < buffer.channels) {
            local = static_cast<std::uint32_t>(channel);
            return buffer.data ? &buffer : nullptr;
        }
        channel -= buffer.channels;
    }
    return nullptr;
}

} // namespace

void ProcessTap::render(std::span<const AudioBuffer> input, std::span<const AudioBuffer> output,
                        std::uint32_t tapChannels, GainState& state) noexcept
{
    std::uint64_t total = 0;
    for (const AudioBuffer& buffer : input) total += buffer.channels;
    // The tap's channels are the last ones: with 4 input channels and 2 tap channels, tapStart is
    // 2 and present is 2. With fewer inputs than tapChannels, all of them are used.
    const std::uint64_t tapStart = total > tapChannels ? total - tapChannels : 0;
    const std::uint64_t present = total - tapStart;

    const float target = state.loadTarget();
    const float current = state.current;
    const float delta = target - current;

    std::uint64_t outIndex = 0;
    std::uint64_t maxFrames = 0;
    for (const AudioBuffer& buffer : output) {
        if (!buffer.data) {
            outIndex += buffer.channels;
            continue;
        }
        const std::uint32_t n = std::max<std::uint32_t>(buffer.channels, 1);
        const std::uint64_t bytesPerFrame = 4ull * n;
        const std::uint64_t frames = buffer.byteSize / bytesPerFrame;
        maxFrames = std::max(maxFrames, frames);
        // The difference to the target is spread over the buffer's frames, so the last frame
        // reaches it: from 0.5 to 1.0 over 4 frames gives gains 0.625, 0.75, 0.875 and 1.0. A
        // buffer too small for one frame gets no step.
        const float step = buffer.byteSize >= bytesPerFrame ? delta / static_cast<float>(frames) : 0.0f;

        for (std::uint32_t c = 0; c < n; ++c) {
            std::uint64_t f = 0;
            // A single tap channel feeds every output channel; otherwise output channel k takes
            // tap channel k, and an output with no matching tap channel is silenced.
            const std::uint64_t k = present == 1 ? 0 : outIndex + c;
            std::uint32_t local = 0;
            const AudioBuffer* source = k < present ? inputChannel(input, tapStart + k, local) : nullptr;
            if (source) {
                const std::uint32_t sourceChannels = std::max<std::uint32_t>(source->channels, 1);
                // Only as many frames as the source buffer holds are copied; the loop below zeroes
                // the rest.
                const std::uint64_t m = std::min<std::uint64_t>(source->byteSize / (4ull * sourceChannels), frames);
                float g = current;
                for (; f < m; ++f) {
                    g = g + step;
                    buffer.data[f * n + c] = g * source->data[f * sourceChannels + local];
                }
            }
            for (; f < frames; ++f) buffer.data[f * n + c] = 0.0f;
        }
        outIndex += n;
    }
    // The gain moves to the target only when some output buffer held a frame, so an empty cycle
    // leaves the ramp's start where it was.
    if (maxFrames >= 1) state.current = target;
}

} // namespace orvalis
