/*
 * Answers one usage request. It signals onRequest, then samples up to maxPids positive pids
 * through a UsageReader and hands the encoded map to reply. The reader is the process-wide
 * LinuxUsageReader unless one is passed in.
 */
#include "Helper/Shared/Rusage/RusageService.h"

#include "Helper/Shared/Rusage/LinuxUsageReader.h"

#include <algorithm>

namespace orvalis {

namespace {

const UsageReader& processReader()
{
    // The reader is built once, on first use, even when several threads get here together.
    static const LinuxUsageReader reader;
    return reader;
}

} // namespace

RusageService::RusageService(std::function<void()> onRequest) : RusageService(std::move(onRequest), processReader())
{
}

RusageService::RusageService(std::function<void()> onRequest, const UsageReader& reader)
    : onRequest_(std::move(onRequest)), reader_(reader)
{
}

void RusageService::rusage(std::span<const std::int32_t> pids,
                           const std::function<void(std::vector<std::uint8_t>)>& reply) const
{
    if (onRequest_) onRequest_();
    RusageMap samples;
    for (const std::int32_t pid : pids.first(std::min(pids.size(), maxPids))) {
        if (pid <= 0) continue;
        // Keying by pid merges duplicate pids into one record.
        if (auto sample = reader_.sample(pid)) samples[pid] = *sample;
    }
    reply(RusageSample::encode(samples));
}

} // namespace orvalis
