#include "platform/linux/process/ProcessFileCache.h"

#include "Helper/Shared/Base/Numeric.h"
#include "Helper/Shared/Files/DirectoryEntries.h"
#include "Helper/Shared/Rusage/LinuxUsageReader.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <ctime>
#include <mutex>
#include <fcntl.h>
#include <span>
#include <sys/resource.h>
#include <unistd.h>

namespace orvalis {

namespace {

// At most this many descriptors per kept process: stat, io, and schedstat and statm for one
// with a single thread.
constexpr int descriptorsPerProcess = 4;
// The share of the soft open-file limit the cache may keep (one in eight), and the part of it
// that must stay free for the rest of the program (a quarter) before the cache keeps any.
constexpr long long shareDivisor = 8;
constexpr long long freeDivisor = 4;

// Set by any reader of the process that ran out of descriptors; taken by the caches.
std::atomic<bool> ranShort{false};

// The soft open-file limit, raised to the hard one once per program (the rest of the app may
// use the room; the cache keeps no more for it); -1 when unknown.
long long softOpenFileLimit()
{
    static std::once_flag raised;
    std::call_once(raised, [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(INT_MAX)) return INT_MAX;
    return (long long)limit.rlim_cur;
}

// Descriptors open in this process (listed in <proc>/self/fd, less the listing's own); -1 when
// they cannot be listed.
long long openDescriptors(int procFd)
{
    const int fdDir = ::openat(procFd, "self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0) {
        ProcessFileCache::noteFailedOpen(errno);
        return -1;
    }
    long long count = 0;
    forEachDirectoryEntry(fdDir, [&](std::string_view) { ++count; });
    ::close(fdDir);
    return count - 1;
}

// The size of this process's descriptor table (FDSize in <proc>/self/status): no descriptor
// open has a number beyond it, so it bounds their count from above. -1 when it cannot be read.
long long descriptorTableSize(int procFd)
{
    char buffer[4096];
    const auto text = ProcessFileCache::readWhole(procFd, "self/status", buffer);
    const auto size = text ? procFieldValue(*text, "FDSize") : std::nullopt;
    return size && *size <= std::uint64_t(INT_MAX) ? (long long)*size : -1;
}

double monotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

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

// The whole of a small kernel file from offset 0 in one call; no value when it reads as gone.
std::optional<std::string_view> ProcessFileCache::readFromStart(int fd, std::span<char> buffer)
{
    if (fd < 0) return std::nullopt;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), 0);
        if (got >= 0) return std::string_view(buffer.data(), std::size_t(got));
        if (errno != EINTR) return std::nullopt;
    }
}

void ProcessFileCache::closeSlot(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

ProcessFileCache::ProcessFileCache(int procFd) : procFd_(procFd), now_(monotonicSeconds())
{
    updateBudget();
}

int ProcessFileCache::budgetFor(long long softLimit, long long openElsewhere)
{
    if (softLimit <= 0) return 0;
    const long long share = std::min<long long>(softLimit / shareDivisor, keptCeiling);
    const long long room = softLimit - softLimit / freeDivisor - std::max(0LL, openElsewhere);
    return int(std::clamp(std::min(share, room), 0LL, share));
}

void ProcessFileCache::noteFailedOpen(int error)
{
    if (error == EMFILE || error == ENFILE) ranShort.store(true, std::memory_order_relaxed);
}

bool ProcessFileCache::ranShortSinceLastCheck()
{
    if (!ranShort.exchange(false, std::memory_order_relaxed)) return false;
    runShort(nullptr);
    return true;
}

void ProcessFileCache::runShort(Entry* current)
{
    ranShort.store(false, std::memory_order_relaxed);
    shortUntil_ = now_ + shortageSeconds;
    budget_ = 0;
    dropKept(current);
}

void ProcessFileCache::updateBudget()
{
    const long long limit = softOpenFileLimit();
    // Listing the descriptors costs a pass as much as reading a hundred processes, most of it
    // for the kept ones. While even the table's size leaves the whole share, the count could
    // not lower it either.
    const long long table = descriptorTableSize(procFd_);
    const bool roomy = table >= 0 && budgetFor(limit, table - kept_) == budgetFor(limit, 0);
    const long long open = roomy ? table : openDescriptors(procFd_);
    ranShortSinceLastCheck();
    if (now_ < shortUntil_) {
        budget_ = 0;
        return;
    }
    budget_ = budgetFor(limit, open < 0 ? 0 : open - kept_);
    // The rest of the program grew, or the limit was lowered: make room at once.
    if (kept_ > budget_) dropKept(nullptr);
}

void ProcessFileCache::dropKept(Entry* current)
{
    for (Entry& entry : entries_) {
        if (!entry.kept) continue;
        if (&entry == current) {
            // Its descriptors stay open for the read in progress and are closed at its end.
            for (const int* slot : {&entry.stat, &entry.wideIo, &entry.schedstat, &entry.statm})
                if (*slot >= 0) --kept_;
            entry.kept = false;
            --keptEntries_;
            continue;
        }
        const bool known = entry.known;
        close(entry);
        entry.known = known;
        entry.reusable = false;
    }
}

ProcessFileCache::~ProcessFileCache()
{
    for (Entry& entry : entries_) close(entry);
}

void ProcessFileCache::beginPass(const std::vector<std::int32_t>& live)
{
    now_ = monotonicSeconds();
    updateBudget();
    live_.assign(live.cbegin(), live.cend());
    if (!std::is_sorted(live_.cbegin(), live_.cend())) std::sort(live_.begin(), live_.end());
    endedBefore_ = std::move(endedNow_);
    endedNow_.clear();
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (std::binary_search(live_.cbegin(), live_.cend(), it.key())) {
            ++it;
            continue;
        }
        endedNow_.insert(it.key());
        close(*it);
        it = entries_.erase(it);
    }
}

bool ProcessFileCache::open(std::int32_t pid, Entry& entry)
{
    entry.pid = pid;
    entry.kept = (keptEntries_ + 1) * descriptorsPerProcess <= budget_;
    if (entry.kept) ++keptEntries_;
    return openIn(entry, entry.stat, "stat") >= 0;
}

bool ProcessFileCache::processPath(std::span<char, 64> path, std::int32_t pid, const char* name)
{
    if (pid <= 0) return false;
    char* end = std::to_chars(path.data(), path.data() + 16, pid).ptr;
    *end++ = '/';
    const std::size_t length = std::char_traits<char>::length(name);
    if (length >= std::size_t(path.data() + path.size() - end)) return false;
    std::char_traits<char>::copy(end, name, length + 1);
    return true;
}

int ProcessFileCache::openProcessFile(int procFd, std::int32_t pid, const char* name, int flags)
{
    char path[64];
    return processPath(path, pid, name) ? ::openat(procFd, path, flags) : -1;
}

int ProcessFileCache::openIn(Entry& entry, int& slot, const char* name)
{
    if (slot >= 0) return slot;
    slot = openProcessFile(procFd_, entry.pid, name, openFlags);
    if (slot < 0 && (errno == EMFILE || errno == ENFILE)) {
        // Whatever the cache keeps goes back; the read goes on with what that freed.
        runShort(&entry);
        slot = openProcessFile(procFd_, entry.pid, name, openFlags);
    }
    if (slot >= 0 && entry.kept) ++kept_;
    return slot;
}

void ProcessFileCache::releaseSlot(Entry& entry, int& slot)
{
    if (slot >= 0 && entry.kept) --kept_;
    closeSlot(slot);
}

void ProcessFileCache::close(Entry& entry)
{
    if (entry.kept) --keptEntries_;
    for (int* slot : {&entry.wideIo, &entry.schedstat, &entry.statm, &entry.stat})
        releaseSlot(entry, *slot);
    entry.kept = false;
    entry.known = false;
    entry.reusable = false;
}

void ProcessFileCache::releaseTransient(Entry& entry)
{
    // What the read learnt stays: the next pass may go by it.
    if (!entry.kept)
        for (int* slot : {&entry.wideIo, &entry.schedstat, &entry.statm, &entry.stat}) closeSlot(*slot);
}

ProcessFileCache::Reading ProcessFileCache::read(std::int32_t pid)
{
    Reading reading;
    auto it = entries_.find(pid);
    std::optional<std::string_view> text;
    // Read before stat, so that a run between the two reads shows in the next pass.
    std::optional<Runs> runs;
    std::optional<Pages> pages;
    bool firstRuns = false;
    bool memoryMoved = false;
    if (it != entries_.end() && it->stat < 0 && !it->kept && it->known && it->lastStat.numThreads == 1) {
        if (std::optional<Reading> reused = reuseUnkept(*it, runs, pages, memoryMoved)) return *reused;
    } else if (it != entries_.end() && it->stat >= 0) {
        if (it->kept && it->known && it->lastStat.numThreads == 1) {
            // Taken first on a process's second read: one seen only once never pays for them.
            firstRuns = it->schedstat < 0;
            runs = runsOf(*it);
            if (runs && slept(*it, *runs)) {
                // Without an address space (a kernel thread; stat's virtual size is exact) there
                // is no memory to change; it gets one only by exec, which runs it.
                if (it->lastStat.vsize == 0) return lastReading(*it);
                // Memory can be taken from or given to a process that does not run (reclaim,
                // swap, other processes writing into it): the same size and resident pages
                // say it was not.
                pages = pagesOf(*it);
                if (pages && pages == it->lastPages) return lastReading(*it);
            } else if (runs && (firstRuns || it->sleptLast) && it->lastStat.vsize != 0) {
                // A sleeper that woke is likely to sleep again: with its pages taken now, the
                // next pass can go by them. One that keeps running is not worth the read.
                pages = pagesOf(*it);
            }
        }
        text = readFromStart(it->stat, statText_);
        // Gone (ESRCH): the pid, if listed again, belongs to another process.
        if (!text || text->empty()) {
            endedNow_.insert(pid);
            close(*it);
            runs.reset();
        }
    }
    if (it == entries_.end()) it = entries_.insert(pid, Entry{});
    Entry& entry = *it;
    if (entry.stat < 0) {
        const bool opened = open(pid, entry);
        text = opened ? readFromStart(entry.stat, statText_) : std::nullopt;
        if (!text || text->empty()) {
            close(entry);
            entries_.erase(it);
            return reading;
        }
    }
    entry.reusable = false;
    entry.sleptLast = false;
    reading.stat = parseProcStat(*text);
    if (!reading.stat) {
        releaseTransient(entry);
        return reading;
    }
    const ProcStat& stat = *reading.stat;
    if (entry.refused) {
        if (entry.refusedStart == stat.startTime && entry.refusedComm == stat.comm && now_ < entry.refusedUntil) {
            ++skippedRefusals_;
            releaseTransient(entry);
            return reading;
        }
        entry.refused = false;
    }
    // Whether its threads or memory can have changed since the last full read: the resident
    // size moves with RssAnon and RssShmem (and with pages going to or coming from swap), the
    // virtual size with mappings made or dropped.
    const bool full = !entry.known || entry.start != stat.startTime || entry.threads != stat.numThreads
                      || entry.rss != stat.rss || entry.vsize != stat.vsize || now_ >= entry.refreshAt
                      // A full read along with the first runs: from then on they tell whether the
                      // process ran since its last full read, and one that did not needs no refresh.
                      || (firstRuns && runs) || memoryMoved;

    const std::optional<Disk> disk = diskOf(pid, entry, stat, full);
    // Without an address space (a kernel thread, a zombie; stat's virtual size is exact) status
    // has no resident lines to read: the footprint is 0.
    const std::optional<std::uint64_t> footprint = !disk                 ? std::nullopt
                                                   : !full              ? entry.footprint
                                                   : stat.vsize == 0    ? 0
                                                                        : footprintOf(entry);
    if (!disk || !footprint) {
        // Not readable (another user's process): tried again next pass.
        entry.known = false;
        releaseTransient(entry);
        return reading;
    }
    if (full) {
        entry.known = true;
        entry.start = stat.startTime;
        entry.threads = stat.numThreads;
        entry.rss = stat.rss;
        entry.vsize = stat.vsize;
        // Staggered so that the refreshes of a minute do not all fall into one pass.
        entry.refreshAt = refreshTime(pid);
        entry.fullRuns = runs.value_or(Runs{});
    }
    entry.footprint = *footprint;
    reading.usage = usageOf(entry, stat);
    entry.reusable = runs && stat.numThreads == 1;
    entry.pagesDueAt = now_ + pagesCheckSeconds;
    if (stat.numThreads != 1) {
        // Of no use while it has more threads; opened again should it come down to one.
        releaseSlot(entry, entry.schedstat);
        releaseSlot(entry, entry.statm);
    }
    entry.lastStat = stat;
    entry.lastStat.comm = {};
    entry.lastPages = entry.reusable ? pages : std::nullopt;
    if (entry.reusable) {
        entry.lastRuns = *runs;
        entry.lastComm.assign(stat.comm);
    }
    releaseTransient(entry);
    return reading;
}

// Staggered so that the refreshes of a minute do not all fall into one pass.
double ProcessFileCache::refreshTime(std::int32_t pid) const
{
    return now_ + longestReuseSeconds * 0.75 + double(pid % 15);
}

RusageSample ProcessFileCache::usageOf(const Entry& entry, const ProcStat& stat)
{
    return RusageSample{
        .footprint = entry.footprint,
        .cpuTime = LinuxUsageReader::ticksToNanoseconds(saturatingAdd(stat.utime, stat.stime)),
        .diskRead = entry.diskRead,
        .diskWritten = entry.diskWritten,
        .energy = 0,
        .start = LinuxUsageReader::ticksToNanoseconds(stat.startTime),
    };
}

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
    const auto text = readFromStart(openIn(entry, entry.statm, "statm"), buffer);
    std::uint64_t pages[2] = {};
    if (!text || !leadingNumbers(*text, pages)) return std::nullopt;
    return Pages{pages[0], pages[1]};
}

// The last reading of a one-thread process read without kept descriptors, if it slept (see
// slept); otherwise no value, with the runs (and pages) taken for the read that follows.
std::optional<ProcessFileCache::Reading> ProcessFileCache::reuseUnkept(Entry& entry, std::optional<Runs>& runs,
                                                                       std::optional<Pages>& pages, bool& memoryMoved)
{
    if (entry.unprobed > 0) {
        --entry.unprobed;
        return std::nullopt;
    }
    const bool compared = entry.reusable;
    runs = runsOf(entry);
    releaseSlot(entry, entry.schedstat);
    if (!runs) return std::nullopt;
    if (!slept(entry, *runs)) {
        if (compared) {
            entry.unprobed = entry.probeWait;
            entry.probeWait = std::min(entry.probeWait * 2 + 1, 7);
        }
        return std::nullopt;
    }
    entry.probeWait = 0;
    // Without an address space (a kernel thread) there is no memory to change.
    if (entry.lastStat.vsize == 0 || now_ < entry.pagesDueAt) return lastReading(entry);
    pages = pagesOf(entry);
    releaseSlot(entry, entry.statm);
    if (pages && pages == entry.lastPages) {
        entry.pagesDueAt = now_ + pagesCheckSeconds;
        return lastReading(entry);
    }
    // Changed from outside, or never compared since it last ran: read in full.
    memoryMoved = true;
    return std::nullopt;
}

ProcessFileCache::Reading ProcessFileCache::lastReading(Entry& entry)
{
    ++reused_;
    entry.sleptLast = true;
    Reading reading;
    ProcStat stat = entry.lastStat;
    const std::size_t length = std::min(entry.lastComm.size(), sizeof statText_);
    std::char_traits<char>::copy(statText_, entry.lastComm.data(), length);
    stat.comm = std::string_view(statText_, length);
    reading.usage = usageOf(entry, stat);
    reading.stat = stat;
    return reading;
}

std::optional<std::string_view> ProcessFileCache::readWhole(int procFd, std::int32_t pid, const char* name,
                                                            std::span<char> buffer)
{
    char path[64];
    return processPath(path, pid, name) ? readWhole(procFd, path, buffer) : std::nullopt;
}

std::optional<std::string_view> ProcessFileCache::readWhole(int procFd, const char* path, std::span<char> buffer)
{
    const int fd = ::openat(procFd, path, openFlags);
    if (fd < 0) noteFailedOpen(errno);
    const auto text = readFromStart(fd, buffer);
    if (fd >= 0) ::close(fd);
    return text;
}

std::optional<std::uint64_t> ProcessFileCache::footprintOf(Entry& entry)
{
    char buffer[16384];
    auto text = readWhole(procFd_, entry.pid, "status", buffer);
    if (!text && ranShort.load(std::memory_order_relaxed)) {
        // Read again with what the kept descriptors gave back.
        runShort(&entry);
        text = readWhole(procFd_, entry.pid, "status", buffer);
    }
    if (!text || text->empty()) return std::nullopt;
    return footprintFromStatus(*text);
}

} // namespace orvalis
