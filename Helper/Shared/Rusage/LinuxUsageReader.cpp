#include "Helper/Shared/Rusage/LinuxUsageReader.h"

#include "Helper/Shared/Rusage/ProcFigures.h"
#include "Helper/Shared/Rusage/ProcStat.h"
#include "Helper/Shared/Base/Numeric.h"
#include "Helper/Shared/Files/DirectoryEntries.h"
#include "Helper/Shared/Files/SmallFile.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

namespace {

std::uint64_t nanosecondsPerTick()
{
    static const std::uint64_t perTick = [] {
        const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        return ticksPerSecond > 0 ? 1'000'000'000ull / static_cast<std::uint64_t>(ticksPerSecond)
                                  : 10'000'000ull;
    }();
    return perTick;
}

// Adds <prefix><tid>/io below `dirFd` to `totals`; false when that file cannot be read (no
// access, or the thread is gone).
bool addThreadIo(int dirFd, std::string_view prefix, std::string_view tid, DiskTotals& totals)
{
    char name[48];
    if (prefix.size() + tid.size() + sizeof "/io" > sizeof name) return false;
    char* end = std::copy(prefix.begin(), prefix.end(), name);
    end = std::copy(tid.begin(), tid.end(), end);
    std::char_traits<char>::copy(end, "/io", sizeof "/io");
    char buffer[512];
    const auto text = SmallFile::readKernelFileAt(dirFd, name, buffer);
    if (!text || text->empty()) return false;
    addIoText(totals, *text);
    return true;
}

// The disk I/O of the process's own live threads. The process-wide io file is no good here:
// the kernel adds the lifetime I/O of every child the process reaps (and of their descendants)
// to it, so a shell would be charged with all its commands' writes in the pass they end. I/O of
// a thread that has ended drops out of the sum; the sampler never turns a falling total into a
// rate. io is readable only with ptrace access to the process: no thread readable is "denied".
std::optional<DiskTotals> ownThreadsDiskTotals(const ProcDir& dir, const ProcStat& stat)
{
    DiskTotals totals;
    // Most processes have one thread, the leader: its file is read without listing the folder.
    if (stat.numThreads == 1 && stat.pid > 0) {
        char pidName[16];
        const auto printed = std::to_chars(pidName, pidName + sizeof pidName, stat.pid);
        if (addThreadIo(dir.fd(), "task/", std::string_view(pidName, printed.ptr), totals)) return totals;
    }
    return taskDiskTotals(dir.fd());
}

} // namespace

LinuxUsageReader::LinuxUsageReader(const std::string& root)
{
    std::string path = root;
    if (path.empty() || path.back() != '/') path += '/';
    path += "proc";
    procFd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

LinuxUsageReader::~LinuxUsageReader()
{
    if (procFd_ >= 0) ::close(procFd_);
}

std::optional<RusageSample> LinuxUsageReader::sample(std::int32_t pid) const
{
    const ProcDir dir(procFd_, pid);
    if (!dir.isOpen()) return std::nullopt;
    return sampleFrom(dir);
}

std::optional<RusageSample> LinuxUsageReader::sampleFrom(const ProcDir& dir)
{
    char statBuffer[2048];
    const auto statText = dir.read("stat", statBuffer);
    if (!statText) return std::nullopt;
    const auto stat = parseProcStat(*statText);
    if (!stat) return std::nullopt;
    return sampleFrom(dir, *stat);
}

std::optional<RusageSample> LinuxUsageReader::sampleFrom(const ProcDir& dir, const ProcStat& stat)
{
    const std::optional<DiskTotals> disk = ownThreadsDiskTotals(dir, stat);
    if (!disk) return std::nullopt;

    char statusBuffer[16384];
    const auto statusText = dir.read("status", statusBuffer);
    if (!statusText || statusText->empty()) return std::nullopt;

    return RusageSample{
        .footprint = footprintFromStatus(*statusText),
        .cpuTime = ticksToNanoseconds(saturatingAdd(stat.utime, stat.stime)),
        .diskRead = disk->read,
        .diskWritten = disk->written,
        .energy = 0,
        .start = ticksToNanoseconds(stat.startTime),
    };
}

std::uint64_t LinuxUsageReader::ticksToNanoseconds(std::uint64_t ticks)
{
    std::uint64_t nanoseconds = 0;
    return __builtin_mul_overflow(ticks, nanosecondsPerTick(), &nanoseconds) ? UINT64_MAX : nanoseconds;
}

} // namespace orvalis
