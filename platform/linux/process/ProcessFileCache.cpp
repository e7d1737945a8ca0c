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

ProcessFileCache::ProcessFileCache(int procFd, double pagesCheckSeconds)
    : procFd_(procFd), pagesCheck_(pagesCheckSeconds), now_(monotonicSeconds())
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
        if (entry.keptSlots == 0) continue;
        for (int* slot : {&entry.stat, &entry.wideIo, &entry.schedstat}) {
            const std::uint8_t bit = slotBit(entry, *slot);
            if (!(entry.keptSlots & bit)) continue;
            if (&entry != current) {
                releaseSlot(entry, *slot);
                continue;
            }
            // Stays open for the read in progress and is closed at its end.
            entry.keptSlots &= std::uint8_t(~bit);
            --kept_;
        }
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

std::uint8_t ProcessFileCache::slotBit(const Entry& entry, const int& slot)
{
    return &slot == &entry.stat ? 1 : &slot == &entry.wideIo ? 2 : 4;
}

int ProcessFileCache::openIn(Entry& entry, int& slot, const char* name)
{
    used_ |= slotBit(entry, slot);
    if (slot >= 0) return slot;
    slot = openProcessFile(procFd_, entry.pid, name, openFlags);
    if (slot < 0 && (errno == EMFILE || errno == ENFILE)) {
        // Whatever the cache keeps goes back; the read goes on with what that freed.
        runShort(&entry);
        slot = openProcessFile(procFd_, entry.pid, name, openFlags);
    }
    return slot;
}

void ProcessFileCache::releaseSlot(Entry& entry, int& slot)
{
    const std::uint8_t bit = slotBit(entry, slot);
    if (entry.keptSlots & bit) {
        entry.keptSlots &= std::uint8_t(~bit);
        --kept_;
    }
    closeSlot(slot);
}

void ProcessFileCache::close(Entry& entry)
{
    for (int* slot : {&entry.wideIo, &entry.schedstat, &entry.stat}) releaseSlot(entry, *slot);
    entry.known = false;
    entry.reusable = false;
}

void ProcessFileCache::settle(Entry& entry)
{
    for (int* slot : {&entry.stat, &entry.wideIo, &entry.schedstat}) {
        if (*slot < 0) continue;
        const std::uint8_t bit = slotBit(entry, *slot);
        if (!(used_ & bit)) {
            releaseSlot(entry, *slot);
        } else if (!(entry.keptSlots & bit)) {
            if (kept_ < budget_) {
                entry.keptSlots |= bit;
                ++kept_;
            } else {
                closeSlot(*slot);
            }
        }
    }
}

ProcessFileCache::Reading ProcessFileCache::read(std::int32_t pid)
{
    Reading reading;
    used_ = 0;
    auto it = entries_.find(pid);
    // Read before stat, so that a run between the two reads shows in the next pass.
    std::optional<Runs> runs;
    std::optional<Pages> pages;
    bool memoryMoved = false;
    if (it != entries_.end() && it->known && it->lastStat.numThreads == 1) {
        bool gone = false;
        if (std::optional<Reading> reused = reuseSleeper(*it, runs, pages, memoryMoved, gone)) {
            settle(*it);
            return *reused;
        }
        if (gone) {
            // The pid, if listed again, belongs to another process.
            endedNow_.insert(pid);
            close(*it);
            runs.reset();
            pages.reset();
            memoryMoved = false;
        }
    }
    if (it == entries_.end()) {
        it = entries_.insert(pid, Entry{});
        it->pid = pid;
    }
    Entry& entry = *it;
    const bool statKept = entry.stat >= 0;
    std::optional<std::string_view> text = readFromStart(openIn(entry, entry.stat, "stat"), statText_);
    if (statKept && (!text || text->empty())) {
        // Gone (ESRCH): the pid, if listed again, belongs to another process.
        endedNow_.insert(pid);
        close(entry);
        runs.reset();
        pages.reset();
        memoryMoved = false;
        text = readFromStart(openIn(entry, entry.stat, "stat"), statText_);
    }
    if (!text || text->empty()) {
        close(entry);
        entries_.erase(it);
        return reading;
    }
    entry.reusable = false;
    reading.stat = parseProcStat(*text);
    if (!reading.stat) {
        settle(entry);
        return reading;
    }
    const ProcStat& stat = *reading.stat;
    if (entry.refused) {
        if (entry.refusedStart == stat.startTime && entry.refusedComm == stat.comm && now_ < entry.refusedUntil) {
            ++skippedRefusals_;
            settle(entry);
            return reading;
        }
        entry.refused = false;
    }
    // Whether its threads or memory can have changed since the last full read: the resident
    // size moves with RssAnon and RssShmem (and with pages going to or coming from swap), the
    // virtual size with mappings made or dropped.
    const bool full = !entry.known || entry.start != stat.startTime || entry.threads != stat.numThreads
                      || entry.rss != stat.rss || entry.vsize != stat.vsize || now_ >= entry.refreshAt
                      || memoryMoved;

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
        settle(entry);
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
    entry.pagesDueAt = now_ + pagesCheck_;
    entry.lastStat = stat;
    entry.lastStat.comm = {};
    entry.lastPages = entry.reusable ? pages : std::nullopt;
    if (entry.reusable) {
        entry.lastRuns = *runs;
        entry.lastComm.assign(stat.comm);
    }
    // Found running: its schedstat is asked again only after a wait (see reuseSleeper), so a
    // descriptor kept for it would mostly be read for nothing.
    if (runs) used_ &= std::uint8_t(~slotBit(entry, entry.schedstat));
    settle(entry);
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
