// The cache's sleeper gate: whether a single-threaded process ran since its last read.
#include "platform/linux/process/ProcessFileCache.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <span>

namespace orvalis {

namespace {

// The leading space-separated numbers of a line of numbers (schedstat, statm), as many as
// `values` holds; false when there are fewer.
bool leadingNumbers(std::string_view text, std::span<std::uint64_t> values)
{
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t index = 0; index < values.size(); ++index) {
        if (index > 0) {
            if (at == end || *at != ' ') return false;
            ++at;
        }
        const auto parsed = std::from_chars(at, end, values[index]);
        if (parsed.ec != std::errc()) return false;
        at = parsed.ptr;
    }
    return true;
}

} // namespace

std::optional<ProcessFileCache::Runs> ProcessFileCache::runsOf(Entry& entry)
{
    char buffer[128];
    const auto text = readFromStart(openIn(entry, entry.schedstat, "schedstat"), buffer);
    // Run time, time spent waiting to run, number of runs.
    std::uint64_t figures[3] = {};
    if (!text || !leadingNumbers(*text, figures)) return std::nullopt;
    // A kernel that keeps no scheduler figures shows zeros: nothing to go by.
    if (figures[2] == 0) return std::nullopt;
    return Runs{figures[0], figures[2]};
}

bool ProcessFileCache::slept(const Entry& entry, const Runs& runs) const
{
    if (!entry.reusable || runs != entry.lastRuns) return false;
    // A parent that ended (unlisted, or its pid found taken by another process) leaves the
    // process to a new one.
    const std::int32_t parent = entry.lastStat.ppid;
    if (parent > 0
        && (!std::binary_search(live_.cbegin(), live_.cend(), parent) || endedNow_.contains(parent)
            || endedBefore_.contains(parent)))
        return false;
    // The last reading may have been a partial one; it is refreshed once the refresh is due,
    // unless nothing ran since the last full read.
    return now_ < entry.refreshAt || runs == entry.fullRuns;
}

// statm's size and resident pages. Unlike stat's resident size, which the kernel may give
// from counters not yet summed, they are exact.
std::optional<ProcessFileCache::Pages> ProcessFileCache::pagesOf(Entry& entry)
{
    char buffer[256];
    // Compared every pagesCheck_ only: a kept descriptor would pin memory for nothing.
    const auto text = readWhole(procFd_, entry.pid, "statm", buffer);
    std::uint64_t pages[2] = {};
    if (!text || !leadingNumbers(*text, pages)) return std::nullopt;
    return Pages{pages[0], pages[1]};
}

std::optional<ProcessFileCache::Reading> ProcessFileCache::reuseSleeper(Entry& entry, std::optional<Runs>& runs,
                                                                        std::optional<Pages>& pages,
                                                                        bool& memoryMoved, bool& gone)
{
    // With its schedstat kept, asking costs a read only.
    const bool kept = entry.schedstat >= 0;
    if (!kept && entry.unprobed > 0) {
        --entry.unprobed;
        return std::nullopt;
    }
    const bool compared = entry.reusable;
    errno = 0;
    runs = runsOf(entry);
    if (!runs) {
        gone = kept && errno == ESRCH;
        return std::nullopt;
    }
    if (!slept(entry, *runs)) {
        if (compared && !kept) {
            entry.unprobed = entry.probeWait;
            entry.probeWait = std::min(entry.probeWait * 2 + 1, 7);
        }
        return std::nullopt;
    }
    entry.probeWait = 0;
    // Without an address space (a kernel thread; stat's virtual size is exact) there is no
    // memory to change; it gets one only by exec, which runs it.
    if (entry.lastStat.vsize == 0 || now_ < entry.pagesDueAt) return lastReading(entry);
    pages = pagesOf(entry);
    if (pages && pages == entry.lastPages) {
        entry.pagesDueAt = now_ + pagesCheck_;
        return lastReading(entry);
    }
    // Changed from outside, or never compared since it last ran: read in full.
    memoryMoved = true;
    return std::nullopt;
}

ProcessFileCache::Reading ProcessFileCache::lastReading(Entry& entry)
{
    ++reused_;
    Reading reading;
    ProcStat stat = entry.lastStat;
    const std::size_t length = std::min(entry.lastComm.size(), sizeof statText_);
    std::char_traits<char>::copy(statText_, entry.lastComm.data(), length);
    stat.comm = std::string_view(statText_, length);
    reading.usage = usageOf(entry, stat);
    reading.stat = stat;
    return reading;
}

} // namespace orvalis
