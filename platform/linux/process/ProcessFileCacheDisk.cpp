// The cache's disk I/O readings: the sum of a process's own threads' io files.
#include "platform/linux/process/ProcessFileCache.h"

#include "Helper/Shared/Base/Numeric.h"
#include "Helper/Shared/Rusage/LinuxUsageReader.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

namespace {

bool outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

// The disk I/O of a process's threads through descriptors opened for the call. `outOfRoom` is
// set when there is no sum for want of descriptors.
std::optional<DiskTotals> transientTaskDisk(int procFd, std::int32_t pid, bool& outOfRoom)
{
    const int taskFd = ProcessFileCache::openProcessFile(procFd, pid, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (taskFd < 0) {
        outOfRoom = outOfDescriptors(errno);
        return std::nullopt;
    }
    errno = 0;
    const std::optional<DiskTotals> totals = taskDiskTotalsIn(taskFd);
    outOfRoom = !totals && outOfDescriptors(errno);
    ::close(taskFd);
    return totals;
}

// Moves whenever the process reaps a child: the kernel then adds the child's faults and times
// to these (a child that ran at all has faulted).
std::uint64_t reapedMark(const ProcStat& stat)
{
    return stat.cminflt + stat.cmajflt + std::uint64_t(stat.cutime) + std::uint64_t(stat.cstime);
}

// `total` grown by the change from `before` to `now`; a counter that fell adds nothing.
DiskTotals grown(DiskTotals total, const DiskTotals& now, const DiskTotals& before)
{
    total.read = saturatingAdd(total.read, counterDelta(now.read, before.read));
    total.written = saturatingAdd(total.written, counterDelta(now.written, before.written));
    return total;
}

} // namespace

// A process's own disk bytes: those of its live threads when it is first read, then grown by
// each change of its process-wide counters, which also hold the bytes of its threads that ended.
// The kernel adds to those counters all that a child wrote in its life once the process reaps
// it; across a reap (it moves stat's children's figures) only the change of the process's live
// threads' own counters is taken. Those are read whenever the process-wide counters move for a
// process with one thread (cheap) and for one seen reaping before; for a multi-threaded process
// reaping for the first time nothing says what was its own, and that reading adds nothing.
std::optional<ProcessFileCache::Disk> ProcessFileCache::diskOf(std::int32_t pid, Entry& entry, const ProcStat& stat,
                                                               bool full)
{
    char buffer[512];
    errno = 0;
    const auto wideText = readFromStart(openIn(entry, entry.wideIo, "io"), buffer);
    // Another user's process: its threads' io files are closed to us just the same.
    if (!wideText && (errno == EACCES || errno == EPERM)) {
        entry.refused = true;
        entry.refusedStart = stat.startTime;
        entry.refusedComm.assign(stat.comm);
        entry.refusedUntil = refreshTime(pid);
        return std::nullopt;
    }
    if (!wideText || wideText->empty()) return std::nullopt;
    Disk wide;
    addIoText(wide, *wideText);
    const std::uint64_t reaped = reapedMark(stat);

    const bool same = entry.counted && entry.countedStart == stat.startTime;
    const bool moved = !same || wide.read != entry.wide.read || wide.written != entry.wide.written;
    const bool reapedSince = same && reaped != entry.reaped;
    // A thread that ended moves its bytes from the live sum into the process-wide counters' rest
    // without moving them: a full read takes the live sum again.
    const bool followLive = stat.numThreads == 1 || entry.reaper;
    Disk own{entry.diskRead, entry.diskWritten};
    if (!same || reapedSince || (followLive && (moved || full))) {
        // The process-wide counters hold every live thread's: while they are nought, so is each
        // thread's, and their files need no reading. Most new processes have read and written
        // nothing yet.
        const bool nothingYet = wide.read == 0 && wide.written == 0;
        const std::optional<Disk> live = nothingYet ? std::optional<Disk>(Disk{}) : liveDisk(pid, entry, stat);
        if (!same) {
            if (!live) return std::nullopt;
            own = *live;
        } else if (reapedSince) {
            if (live && entry.liveKnown) own = grown(own, *live, entry.live);
            entry.reaper = true;
        } else {
            own = grown(own, wide, entry.wide);
        }
        entry.liveKnown = live.has_value();
        if (live) entry.live = *live;
    } else {
        own = grown(own, wide, entry.wide);
        if (moved) entry.liveKnown = false;
    }
    entry.counted = true;
    entry.countedStart = stat.startTime;
    entry.wide = wide;
    entry.reaped = reaped;
    entry.diskRead = own.read;
    entry.diskWritten = own.written;
    return own;
}

// The sum of the process's live threads' own io files, opened for the read: threads can be
// thousands, their io files are never kept.
std::optional<ProcessFileCache::Disk> ProcessFileCache::liveDisk(std::int32_t pid, Entry& entry, const ProcStat& stat)
{
    if (stat.numThreads == 1) {
        char name[32] = "task/";
        *std::to_chars(name + 5, name + sizeof name - 4, pid).ptr = '\0';
        std::char_traits<char>::copy(name + std::char_traits<char>::length(name), "/io", 4);
        char buffer[512];
        if (const auto text = readWhole(procFd_, pid, name, buffer); text && !text->empty()) {
            Disk disk;
            addIoText(disk, *text);
            return disk;
        }
        // Its thread may be gone while others live on.
    }
    bool outOfRoom = false;
    std::optional<Disk> threads = transientTaskDisk(procFd_, pid, outOfRoom);
    if (outOfRoom) {
        // Read again with what the kept descriptors gave back.
        runShort(&entry);
        outOfRoom = false;
        threads = transientTaskDisk(procFd_, pid, outOfRoom);
    }
    return threads;
}

} // namespace orvalis
