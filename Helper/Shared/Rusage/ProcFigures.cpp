/*
 * Turns a process's /proc texts into totals. addIoText sums the byte counters of one io text, and
 * taskDiskTotalsIn feeds every thread's io file in a task folder to it. taskDiskTotals opens that
 * folder first, and footprintFromStatus sums three status sizes. Every sum saturates instead of
 * wrapping.
 */
#include "Helper/Shared/Rusage/ProcFigures.h"

#include "Helper/Shared/Base/Numeric.h"
#include "Helper/Shared/Files/DirectoryEntries.h"
#include "Helper/Shared/Rusage/ProcStat.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace orvalis {

void addIoText(DiskTotals& totals, std::string_view ioText)
{
    totals.read = saturatingAdd(totals.read, procFieldValue(ioText, "read_bytes").value_or(0));
    totals.written = saturatingAdd(totals.written, procFieldValue(ioText, "write_bytes").value_or(0));
}

std::optional<DiskTotals> taskDiskTotals(int processDirFd)
{
    const int taskFd = ::openat(processDirFd, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (taskFd < 0) return std::nullopt;
    const std::optional<DiskTotals> totals = taskDiskTotalsIn(taskFd);
    // close may change errno, so restoring it lets the caller still see the EMFILE or ENFILE left
    // by taskDiskTotalsIn.
    const int error = errno;
    ::close(taskFd);
    errno = error;
    return totals;
}

std::optional<DiskTotals> taskDiskTotalsIn(int taskFd)
{
    DiskTotals totals;
    bool anyRead = false;
    int shortOf = 0;
    forEachDirectoryEntry(taskFd, [&](std::string_view tid) {
        char name[32];
        // Once descriptors have run out, all later threads are skipped as well. The name needs the
        // tid, "/io" and a terminator: tid "1234" takes 8 of the 32 bytes.
        if (shortOf != 0 || tid.size() + sizeof "/io" > sizeof name) return;
        std::char_traits<char>::copy(std::copy(tid.begin(), tid.end(), name), "/io", sizeof "/io");
        // The kernel makes the whole of an io file in one read; threads can be many, so no
        // second read looks for its end.
        const int fd = ::openat(taskFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            // A thread left out for want of descriptors would make the sum fall and rise again.
            if (errno == EMFILE || errno == ENFILE) shortOf = errno;
            return;
        }
        char buffer[512];
        ssize_t got = 0;
        do {
            got = ::read(fd, buffer, sizeof buffer);
        } while (got < 0 && errno == EINTR);
        ::close(fd);
        // An empty or failed read leaves the thread out of the sum and does not count as read.
        if (got > 0) {
            addIoText(totals, std::string_view(buffer, std::size_t(got)));
            anyRead = true;
        }
    });
    if (shortOf != 0) {
        errno = shortOf;
        return std::nullopt;
    }
    if (!anyRead) return std::nullopt;
    return totals;
}

std::uint64_t footprintFromStatus(std::string_view statusText)
{
    std::uint64_t footprint = 0;
    for (const char* key : {"RssAnon", "RssShmem", "VmSwap"}) {
        std::uint64_t bytes = 0;
        const std::uint64_t kilobytes = procFieldValue(statusText, key).value_or(0);
        // Status values are in kB, so 2048 kB of RssAnon gives 2,097,152 bytes. A product past 64
        // bits is pinned to UINT64_MAX.
        if (__builtin_mul_overflow(kilobytes, 1024u, &bytes)) bytes = UINT64_MAX;
        footprint = saturatingAdd(footprint, bytes);
    }
    return footprint;
}

} // namespace orvalis
