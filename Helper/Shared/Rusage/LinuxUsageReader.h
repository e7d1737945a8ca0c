#pragma once

#include "Helper/Shared/Rusage/ProcDir.h"
#include "Helper/Shared/Rusage/ProcStat.h"
#include "Helper/Shared/Rusage/UsageReader.h"

#include <string>

namespace orvalis {

// Reads usage samples from <root>/proc. Touches stat, status and its threads' task/<tid>/io
// only, all through one open directory descriptor. Disk figures are the process's own threads'
// I/O: the process-wide io file also holds that of every child it has reaped.
//
// A process whose io files cannot be read (another user's, without the helper's capabilities)
// gives no sample: the app then asks the helper for it.
class LinuxUsageReader final : public UsageReader {
public:
    explicit LinuxUsageReader(const std::string& root = "/");
    ~LinuxUsageReader() override;
    LinuxUsageReader(const LinuxUsageReader&) = delete;
    LinuxUsageReader& operator=(const LinuxUsageReader&) = delete;

    std::optional<RusageSample> sample(std::int32_t pid) const override;

    // The descriptor of <root>/proc (-1 when it could not be opened), for readers that open
    // further files of the same processes with ProcDir.
    int procFd() const { return procFd_; }

    // A sample from an already opened process directory.
    static std::optional<RusageSample> sampleFrom(const ProcDir& dir);
    // The same with stat already read and parsed by the caller (one read of stat per pass).
    static std::optional<RusageSample> sampleFrom(const ProcDir& dir, const ProcStat& stat);

    // Clock ticks (stat's unit) to nanoseconds, saturating.
    static std::uint64_t ticksToNanoseconds(std::uint64_t ticks);

private:
    int procFd_ = -1;
};

} // namespace orvalis
