#include "Helper/Shared/Rusage/RusageSample.h"

namespace orvalis {

namespace {

// Explicit shifts keep the byte order independent of the host's.
void appendWord(std::vector<std::uint8_t>& out, std::uint64_t word)
{
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
}

std::uint64_t wordAt(const std::uint8_t* bytes)
{
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
    return word;
}

} // namespace

std::vector<std::uint8_t> RusageSample::encode(const RusageMap& samples)
{
    std::vector<std::uint8_t> blob;
    blob.reserve(samples.size() * recordSize);
    for (const auto& [pid, sample] : samples) {
        // Zero-extended from the 32-bit pattern, so negative pids keep a zero high half.
        appendWord(blob, static_cast<std::uint32_t>(pid));
        appendWord(blob, sample.footprint);
        appendWord(blob, sample.cpuTime);
        appendWord(blob, sample.diskRead);
        appendWord(blob, sample.diskWritten);
        appendWord(blob, sample.energy);
        appendWord(blob, sample.start);
    }
    return blob;
}

RusageMap RusageSample::decode(std::span<const std::uint8_t> blob)
{
    RusageMap samples;
    if (blob.empty() || blob.size() % recordSize != 0) return samples;
    samples.reserve(blob.size() / recordSize);
    for (std::size_t offset = 0; offset < blob.size(); offset += recordSize) {
        const std::uint8_t* record = blob.data() + offset;
        // Only the low half names the pid; the high half is ignored rather than rejected.
        const auto pid = static_cast<std::int32_t>(static_cast<std::uint32_t>(wordAt(record)));
        samples[pid] = RusageSample{
            .footprint = wordAt(record + 8),
            .cpuTime = wordAt(record + 16),
            .diskRead = wordAt(record + 24),
            .diskWritten = wordAt(record + 32),
            .energy = wordAt(record + 40),
            .start = wordAt(record + 48),
        };
    }
    return samples;
}

} // namespace orvalis
