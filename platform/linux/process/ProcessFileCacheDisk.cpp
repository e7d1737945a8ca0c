// The cache's disk I/O readings: a process's own threads' io files, kept open while its
// threads stay.
#include "platform/linux/process/ProcessFileCache.h"

#include "Helper/Shared/Files/DirectoryEntries.h"
#include "Helper/Shared/Rusage/LinuxUsageReader.h"
#include "Helper/Shared/Rusage/ProcDir.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

namespace {

// The disk I/O of a process's threads through descriptors opened for the call.
std::optional<DiskTotals> transientTaskDisk(int procFd, std::int32_t pid)
{
    const ProcDir dir(procFd, pid);
    return dir.isOpen() ? taskDiskTotals(dir.fd()) : std::nullopt;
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
        closeSlot(entry.leaderIo); // its thread may be gone while others live on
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

    return entry.kept ? threadDisk(entry, stat.numThreads) : transientTaskDisk(procFd_, pid);
}

// The sum of the threads' io files through the kept descriptors. When one of them reads as
// gone or their number is not the thread count, the task folder is listed again: the threads
// still held are read through their descriptors, only new ones are opened. When the limit
// leaves no room to keep them, they are read with transient descriptors.
std::optional<ProcessFileCache::Disk> ProcessFileCache::threadDisk(Entry& entry, std::int64_t threads)
{
    char buffer[512];
    if (!entry.threadIo.empty() && std::int64_t(entry.threadIo.size()) == threads) {
        Disk disk;
        bool allRead = true;
        for (const ThreadIo& thread : entry.threadIo) {
            const auto text = readFromStart(thread.fd, buffer);
            if (!text || text->empty()) {
                allRead = false;
                break;
            }
            addIoText(disk, *text);
        }
        if (allRead) return disk;
    }
    if (threads <= 0 || kept_ - std::int64_t(entry.threadIo.size()) + threads > budget_) {
        releaseThreads(entry);
        return transientTaskDisk(procFd_, entry.pid);
    }
    const int taskFd = openProcessFile(procFd_, entry.pid, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (taskFd < 0) {
        releaseThreads(entry);
        return std::nullopt;
    }
    std::vector<ThreadIo> held = std::move(entry.threadIo);
    entry.threadIo.clear();
    entry.threadIo.reserve(std::size_t(threads));
    Disk disk;
    forEachDirectoryEntry(taskFd, [&](std::string_view name) {
        const std::optional<std::int32_t> tid = pidFromName(name);
        if (!tid) return;
        const auto found = std::lower_bound(held.begin(), held.end(), *tid,
                                            [](const ThreadIo& thread, std::int32_t wanted) { return thread.tid < wanted; });
        int fd = -1;
        if (found != held.end() && found->tid == *tid) {
            std::swap(fd, found->fd);
        } else {
            char path[32];
            std::char_traits<char>::copy(std::copy(name.begin(), name.end(), path), "/io", sizeof "/io");
            fd = ::openat(taskFd, path, openFlags);
            if (fd < 0) return;
            ++kept_;
        }
        const auto text = readFromStart(fd, buffer);
        if (!text || text->empty()) {
            ::close(fd);
            --kept_;
            return;
        }
        addIoText(disk, *text);
        entry.threadIo.push_back({*tid, fd});
    });
    ::close(taskFd);
    for (const ThreadIo& gone : held) {
        if (gone.fd < 0) continue;
        ::close(gone.fd);
        --kept_;
    }
    std::sort(entry.threadIo.begin(), entry.threadIo.end(),
              [](const ThreadIo& a, const ThreadIo& b) { return a.tid < b.tid; });
    if (entry.threadIo.empty()) return std::nullopt;
    return disk;
}

void ProcessFileCache::releaseThreads(Entry& entry)
{
    for (const ThreadIo& thread : entry.threadIo) ::close(thread.fd);
    kept_ -= int(entry.threadIo.size());
    entry.threadIo.clear();
}

} // namespace orvalis
