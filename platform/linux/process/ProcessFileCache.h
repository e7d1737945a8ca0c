#pragma once

#include "Helper/Shared/Rusage/ProcFigures.h"
#include "Helper/Shared/Rusage/ProcStat.h"
#include "Helper/Shared/Rusage/RusageSample.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <cstdint>
#include <optional>

namespace orvalis {

// The per-pass reads of every process, made cheap enough to run every two seconds over
// thousands of processes.
//
// Each live process keeps its directory, stat and io descriptors open across passes and is
// re-read with pread from offset 0: once the process has ended its descriptors read as gone
// (ESRCH), so a kept descriptor also proves that a pid still is the same process. A process
// is opened afresh only when it is new.
//
// What is read each pass:
// - stat, always (CPU time, threads, resident and virtual size);
// - the disk bytes of the process's own threads. A single-threaded process's own io file is
//   read every pass. For a multi-threaded one the disk counters of the process-wide io file,
//   which move with any disk I/O of its threads, tell whether the threads need summing again;
// - status (for the footprint) only when stat says its threads or memory changed.
// Every process is read in full again at least once a minute, staggered by pid: that bounds
// what the gates cannot see (a thread with disk I/O ending while another starts; swapped pages
// dropped without a change of mappings).
//
// When the soft open-file limit leaves no room, processes are read with transient descriptors
// instead: the figures are the same, only dearer.
class ProcessFileCache {
public:
    explicit ProcessFileCache(int procFd);
    ~ProcessFileCache();
    ProcessFileCache(const ProcessFileCache&) = delete;
    ProcessFileCache& operator=(const ProcessFileCache&) = delete;

    // A full refresh of every process happens within this time.
    static constexpr double longestReuseSeconds = 60;

    // Starts a pass: closes what belongs to processes no longer listed.
    void beginPass(const QSet<std::int32_t>& live);

    struct Reading {
        std::optional<ProcStat> stat; // comm views a buffer that lives until the next read
        std::optional<RusageSample> usage;
    };
    Reading read(std::int32_t pid);

    // Descriptors held open now (for tests and benchmarks).
    int keptDescriptors() const { return kept_; }

private:
    struct Entry {
        int dir = -1;
        int stat = -1;
        int leaderIo = -1; // task/<pid>/io
        int wideIo = -1;   // io, the process-wide counters
        bool kept = false;
        // What the last full read saw; the gate for the next one.
        bool known = false;
        std::uint64_t start = 0;
        std::int64_t threads = 0;
        std::int64_t rss = 0;
        std::uint64_t vsize = 0;
        std::uint64_t wideRead = 0;
        std::uint64_t wideWritten = 0;
        double refreshAt = 0;
        std::uint64_t footprint = 0;
        std::uint64_t diskRead = 0;
        std::uint64_t diskWritten = 0;
    };

    using Disk = DiskTotals;

    bool open(std::int32_t pid, Entry& entry);
    void close(Entry& entry);
    int openIn(Entry& entry, int& slot, const char* name);
    void releaseTransient(Entry& entry);
    std::optional<Disk> diskOf(std::int32_t pid, Entry& entry, const ProcStat& stat, bool full);
    std::optional<std::uint64_t> footprintOf(Entry& entry);

    int procFd_;
    int budget_ = 0;
    int kept_ = 0;
    double now_ = 0;
    QHash<std::int32_t, Entry> entries_;
    char statText_[2048] = {};
};

} // namespace orvalis
