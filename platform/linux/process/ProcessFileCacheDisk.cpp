// The cache's disk I/O readings: the sum of a process's own threads' io files.
#include "platform/linux/process/ProcessFileCache.h"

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

} // namespace

// The disk I/O of the process's own live threads. The process-wide io file cannot give it: the
// kernel adds the lifetime I/O of every child the process reaps to it. I/O of a thread that has
// ended drops out of the sum; the sampler never turns a falling total into a rate.
std::optional<ProcessFileCache::Disk> ProcessFileCache::diskOf(std::int32_t pid, Entry& entry, const ProcStat& stat,
                                                               bool full)
{
    char buffer[512];
    if (stat.numThreads <= 1) {
        char name[32] = "task/";
        *std::to_chars(name + 5, name + sizeof name - 4, pid).ptr = '\0';
        std::char_traits<char>::copy(name + std::char_traits<char>::length(name), "/io", 4);
        if (const auto text = readFromStart(openIn(entry, entry.leaderIo, name), buffer); text && !text->empty()) {
            Disk disk;
            addIoText(disk, *text);
            return disk;
        }
        releaseSlot(entry, entry.leaderIo); // its thread may be gone while others live on
    }
    // Disk I/O of any thread (or of a child it reaps) moves the process-wide disk counters, so
    // while they stand still, with the same threads, the last sum holds.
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
    std::optional<Disk> wide;
    if (wideText && !wideText->empty()) {
        wide.emplace();
        addIoText(*wide, *wideText);
    }
    if (!full && entry.known && wide && wide->read == entry.wideRead && wide->written == entry.wideWritten)
        return Disk{entry.diskRead, entry.diskWritten};
    if (wide) {
        entry.wideRead = wide->read;
        entry.wideWritten = wide->written;
    }

    // Threads can be thousands: their io files are never kept.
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
