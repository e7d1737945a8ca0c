#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvalis {

// The fields of /proc/<pid>/stat that the samplers use. Times are in clock ticks.
struct ProcStat {
    std::int32_t pid = 0;
    std::string_view comm; // views the parsed text; copy it before the buffer goes away
    char state = '?';
    std::int32_t ppid = 0;
    std::uint64_t utime = 0;
    std::uint64_t stime = 0;
    // What the kernel adds from each child the process reaps (faults and times), so these move
    // with every reap: a child that ran at all has faulted.
    std::uint64_t cminflt = 0;
    std::uint64_t cmajflt = 0;
    std::int64_t cutime = 0;
    std::int64_t cstime = 0;
    std::int64_t numThreads = 0;
    std::uint64_t startTime = 0; // ticks after boot
    std::uint64_t vsize = 0;     // bytes
    std::int64_t rss = 0;        // pages
};

// Parses a stat line. comm runs from the first "(" to the LAST ")": a program may name itself
// "a) b (c", and splitting at the first ")" would shift every later field.
std::optional<ProcStat> parseProcStat(std::string_view text);

// The number after "key:" on a line of a "Key: value" file (status, io); a " kB" unit is left to
// the caller. No value when the key is missing or its value is no number.
std::optional<std::uint64_t> procFieldValue(std::string_view text, std::string_view key);

} // namespace orvalis
