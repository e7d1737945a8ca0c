#pragma once

#include "Helper/Shared/Rusage/ProcFigures.h"
#include "Helper/Shared/Rusage/ProcStat.h"
#include "Helper/Shared/Rusage/RusageSample.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis {

// The per-pass reads of every process, made cheap enough to run every two seconds over
// thousands of processes.
//
// What is read each pass:
// - stat, always (CPU time, threads, resident and virtual size);
// - the process-wide io file, from whose changes the process's own disk bytes are counted: its
//   threads', live or ended, without the children it reaps (see diskOf);
// - status (for the footprint) only when stat says its threads or memory changed.
// Every process is read in full again at least once a minute, staggered by pid: that bounds
// what the gates cannot see (a thread with disk I/O ending while another starts; swapped pages
// dropped without a change of mappings). Files are opened by path below /proc, not through a
// descriptor of the process's directory: a process seen once (most new processes on a busy
// machine) then costs two system calls fewer.
//
// Most processes sleep through most passes. A single-threaded process whose schedstat shows
// no run since the last read cannot have used processor time, done disk I/O, renamed itself
// or started a thread; while its statm also shows the same size and resident pages, and its
// parent has not ended (which would give it a new one), the last reading still holds and
// stat, io and status are not read. Such a process needs no refresh either until it runs again
// after its last full read. Its statm is compared every pagesCheckSeconds only: memory that
// changes from outside while it sleeps (reclaim of shared pages, khugepaged, another process
// writing into it) so shows up to that much later; memory it changes itself needs it to run and
// shows at once. Comparing them each pass would cost a read (and a kept descriptor) per sleeper
// for what is rare and small: swapped-out pages stay in the footprint.
//
// A file read in a pass keeps its descriptor open for the next, within a budget, and is re-read
// with pread from offset 0; a file a pass did not need is closed. The descriptors so go to what
// is read pass after pass (a sleeper's schedstat, a busy process's stat and io) and each saves
// an open and a close per pass. Once its process has ended a kept descriptor reads as gone
// (ESRCH), which also proves that a pid still is the same process. A process found running keeps
// no schedstat: it is asked again only after a few passes (1, 3, then 7), since asking costs an
// open, and a kept descriptor would mostly be read for nothing;
// no descriptor then proves that the pid is still the same process, but another one taking it
// between two passes would need the old one's run time to the nanosecond and its number of runs
// to pass for it.
//
// The budget: a small share of the soft open-file limit, at most keptCeiling, and none while the
// rest of the program leaves less than a quarter of the limit free. Each kept descriptor that
// has been read pins a page of kernel memory (its seq_file buffer), so the ceiling also bounds
// that. Threads' io files and statm are never kept. Files beyond the budget are opened for the
// read: the figures are the same, only dearer. An open that fails for want of descriptors
// (EMFILE, ENFILE), here or anywhere else in the process reader, gives back every kept one, and
// none is kept again for a while.
//
// Another user's process refuses its io files: while it stays the same program (pid, start time
// and name) the refusal is remembered and only its stat is read, until its next full refresh is
// due (a process may change its credentials).
class ProcessFileCache {
public:
    // `pagesCheckSeconds`: how often a sleeper's pages are compared (tests shorten it).
    explicit ProcessFileCache(int procFd, double pagesCheckSeconds = defaultPagesCheckSeconds);
    ~ProcessFileCache();
    ProcessFileCache(const ProcessFileCache&) = delete;
    ProcessFileCache& operator=(const ProcessFileCache&) = delete;

    // A full refresh of every process happens within this time.
    static constexpr double longestReuseSeconds = 60;
    // A sleeping process has its pages compared this often.
    static constexpr double defaultPagesCheckSeconds = 30;
    // The most descriptors kept, whatever the limit: about 6 MiB of kernel memory.
    static constexpr int keptCeiling = 1536;
    // After running short of descriptors, none is kept for this long.
    static constexpr double shortageSeconds = 60;

    // The descriptors the cache may keep with this soft limit and this many descriptors open
    // elsewhere in the program.
    static int budgetFor(long long softLimit, long long openElsewhere);
    // To be called with errno after any failed open of the process reader: EMFILE and ENFILE
    // make every cache give back its kept descriptors at its next open or pass.
    static void noteFailedOpen(int error);

    // Starts a pass: closes what belongs to processes no longer listed.
    void beginPass(const std::vector<std::int32_t>& live);

    struct Reading {
        std::optional<ProcStat> stat; // comm views a buffer that lives until the next read
        std::optional<RusageSample> usage;
    };
    Reading read(std::int32_t pid);

    // A file of a process's /proc directory that the kernel makes whole in one go (status,
    // cgroup), in one read: no second read looks for its end. Cut at the buffer's size.
    static std::optional<std::string_view> readWhole(int procFd, std::int32_t pid, const char* name,
                                                     std::span<char> buffer);
    // The same for a path below an open /proc directory.
    static std::optional<std::string_view> readWhole(int procFd, const char* path, std::span<char> buffer);
    // Opens <pid>/<name> below an open /proc directory.
    static int openProcessFile(int procFd, std::int32_t pid, const char* name, int flags);
    // "<pid>/<name>"; false when it does not fit.
    static bool processPath(std::span<char, 64> path, std::int32_t pid, const char* name);

    // Descriptors held open now (for tests and benchmarks).
    int keptDescriptors() const { return kept_; }
    // Readings handed out again because the process slept (for tests and benchmarks).
    int reusedReadings() const { return reused_; }
    // Reads of io files skipped because the same program refused them before (for tests).
    int skippedRefusals() const { return skippedRefusals_; }

private:
    // Run time in nanoseconds and number of runs of the main thread, from schedstat.
    struct Runs {
        std::uint64_t nanoseconds = 0;
        std::uint64_t count = 0;
        bool operator==(const Runs&) const = default;
    };
    // Size and resident pages, from statm.
    struct Pages {
        std::uint64_t size = 0;
        std::uint64_t resident = 0;
        bool operator==(const Pages&) const = default;
    };

    struct Entry {
        std::int32_t pid = 0;
        int stat = -1;
        int wideIo = -1;     // io, the process-wide counters
        int schedstat = -1;  // processes with one thread only
        std::uint8_t keptSlots = 0; // which of the three stay open for the next pass
        // What the last full read saw; the gate for the next one.
        bool known = false;
        std::uint64_t start = 0;
        std::int64_t threads = 0;
        std::int64_t rss = 0;
        std::uint64_t vsize = 0;
        double refreshAt = 0;
        std::uint64_t footprint = 0;
        std::uint64_t diskRead = 0;
        std::uint64_t diskWritten = 0;
        // The process's own disk bytes (see diskOf): the process-wide counters, the sum of its
        // live threads' (when known) and the reaped children's marks they were counted at.
        bool counted = false;
        std::uint64_t countedStart = 0;
        DiskTotals wide;
        DiskTotals live;
        bool liveKnown = false;
        bool reaper = false; // seen reaping a child: its live threads are summed whenever io moves
        std::uint64_t reaped = 0;
        // The last reading, handed out again while the process sleeps.
        bool reusable = false;
        ProcStat lastStat;
        std::string lastComm;
        Runs lastRuns;
        Runs fullRuns; // at the last full read
        std::optional<Pages> lastPages;
        // When its pages are next compared; without a kept schedstat, the passes still to go
        // without asking whether it ran, and the next such wait.
        double pagesDueAt = 0;
        int unprobed = 0;
        int probeWait = 0;
        // The io files refused access to this program until then (see above).
        bool refused = false;
        std::uint64_t refusedStart = 0;
        std::string refusedComm;
        double refusedUntil = 0;
    };

    using Disk = DiskTotals;

    static constexpr int openFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    // The whole of a small kernel file from offset 0 in one call; no value when it reads as gone.
    static std::optional<std::string_view> readFromStart(int fd, std::span<char> buffer);
    static void closeSlot(int& fd);

    void close(Entry& entry);
    // The bit of `slot` in Entry::keptSlots and used_.
    static std::uint8_t slotBit(const Entry& entry, const int& slot);
    void releaseSlot(Entry& entry, int& slot);
    int openIn(Entry& entry, int& slot, const char* name);
    // After a read: what it used stays open while the budget allows, the rest is closed.
    void settle(Entry& entry);
    std::optional<Disk> diskOf(std::int32_t pid, Entry& entry, const ProcStat& stat, bool full);
    std::optional<Disk> liveDisk(std::int32_t pid, Entry& entry, const ProcStat& stat);
    void updateBudget();
    // Gives back every kept descriptor; `current`'s stay open for the read in progress.
    void dropKept(Entry* current);
    // Out of descriptors: gives back the kept ones (see dropKept) and keeps none for a while.
    void runShort(Entry* current);
    bool ranShortSinceLastCheck();
    std::optional<std::uint64_t> footprintOf(Entry& entry);
    std::optional<Runs> runsOf(Entry& entry);
    bool slept(const Entry& entry, const Runs& runs) const;
    std::optional<Pages> pagesOf(Entry& entry);
    Reading lastReading(Entry& entry);
    // The last reading of a sleeper (see slept); otherwise no value, with the runs (and pages)
    // taken for the read that follows, and `gone` set when its kept schedstat says it ended.
    std::optional<Reading> reuseSleeper(Entry& entry, std::optional<Runs>& runs, std::optional<Pages>& pages,
                                        bool& memoryMoved, bool& gone);
    double refreshTime(std::int32_t pid) const;
    static RusageSample usageOf(const Entry& entry, const ProcStat& stat);

    int procFd_;
    int budget_ = 0;
    double pagesCheck_;
    int kept_ = 0;
    std::uint8_t used_ = 0; // the slots the read in progress used
    double shortUntil_ = 0;
    int reused_ = 0;
    int skippedRefusals_ = 0;
    double now_ = 0;
    QHash<std::int32_t, Entry> entries_;
    // Processes found ended in this pass and in the one before: their children may have a
    // new parent.
    std::vector<std::int32_t> live_; // sorted
    QSet<std::int32_t> endedNow_;
    QSet<std::int32_t> endedBefore_;
    char statText_[2048] = {};
};

} // namespace orvalis
