#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvalis {

// Figures taken from one process's /proc files, shared by the app's process sampler and the
// helper's usage reader so both read them the same way.

struct DiskTotals {
    std::uint64_t read = 0;
    std::uint64_t written = 0;
};

// Adds an io file's read_bytes and write_bytes to `totals`, saturating.
void addIoText(DiskTotals& totals, std::string_view ioText);

// The summed io of every thread in the task folder below `processDirFd`; none when no thread's
// io could be read (no access, or the process is gone). A thread that has ended drops out of
// the sum. None, with errno EMFILE or ENFILE, when a thread could not be opened for want of
// descriptors.
std::optional<DiskTotals> taskDiskTotals(int processDirFd);
// The same below an open task folder.
std::optional<DiskTotals> taskDiskTotalsIn(int taskFd);

// The footprint from a status text: RssAnon + RssShmem + VmSwap in bytes, saturating. Kernel
// threads have no Rss lines: theirs is 0.
std::uint64_t footprintFromStatus(std::string_view statusText);

} // namespace orvalis
