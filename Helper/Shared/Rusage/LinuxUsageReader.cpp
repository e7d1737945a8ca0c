#include "Helper/Shared/Rusage/LinuxUsageReader.h"

#include "Helper/Shared/Rusage/ProcStat.h"
#include "Helper/Shared/Base/Numeric.h"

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

std::uint64_t kilobytesToBytes(std::uint64_t kilobytes)
{
    std::uint64_t bytes = 0;
    return __builtin_mul_overflow(kilobytes, 1024u, &bytes) ? UINT64_MAX : bytes;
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

    // io is readable only with ptrace access to the process: it is the "denied" test.
    char ioBuffer[512];
    const auto ioText = dir.read("io", ioBuffer);
    if (!ioText || ioText->empty()) return std::nullopt;

    char statusBuffer[16384];
    const auto statusText = dir.read("status", statusBuffer);
    if (!statusText || statusText->empty()) return std::nullopt;

    // Kernel threads have no Rss lines: their footprint is 0.
    std::uint64_t footprint = 0;
    for (const char* key : {"RssAnon", "RssShmem", "VmSwap"})
        footprint = saturatingAdd(footprint, kilobytesToBytes(procFieldValue(*statusText, key).value_or(0)));

    return RusageSample{
        .footprint = footprint,
        .cpuTime = ticksToNanoseconds(saturatingAdd(stat.utime, stat.stime)),
        .diskRead = procFieldValue(*ioText, "read_bytes").value_or(0),
        .diskWritten = procFieldValue(*ioText, "write_bytes").value_or(0),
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
