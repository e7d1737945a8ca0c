#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace orvalis {

struct RusageSample;

// Usage records keyed by process id.
using RusageMap = std::unordered_map<std::int32_t, RusageSample>;

// One process's resource usage, as the app reads it itself or receives it from the helper.
// On Linux: footprint = RssAnon + RssShmem + VmSwap; cpuTime in nanoseconds (timebase 1/1);
// disk counters from /proc/<pid>/io; energy 0 (no per-process counter); start = boot-relative
// start time in nanoseconds.
struct RusageSample {
    std::uint64_t footprint = 0;   // bytes
    std::uint64_t cpuTime = 0;     // user + system, nanoseconds
    std::uint64_t diskRead = 0;    // bytes since the process started
    std::uint64_t diskWritten = 0; // bytes since the process started
    std::uint64_t energy = 0;      // nanojoules since the process started
    std::uint64_t start = 0;       // start time, nanoseconds since boot

    bool operator==(const RusageSample&) const = default;

    // Bytes of one record: seven little-endian 64-bit words, the pid first.
    static constexpr std::size_t recordSize = 56;

    // The usage blob: one record per entry, in the map's iteration order, no header.
    static std::vector<std::uint8_t> encode(const RusageMap& samples);
    // A blob whose length is no positive multiple of the record size gives an empty map; a later
    // record replaces an earlier one with the same pid.
    static RusageMap decode(std::span<const std::uint8_t> blob);
};

} // namespace orvalis
