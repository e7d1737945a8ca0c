#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/kernelfiles/KeptFile.h"

#include <array>

namespace orvalis {

// Processor facts from /proc and /sys under `root`:
// - ticks from /proc/stat: system counts irq and softirq time too, idle counts iowait, steal is
//   left out (the hypervisor's time, not this machine's load); values are cut to 32 bits and
//   never step below the previous reading;
// - the load average from /proc/loadavg, the brand from /proc/cpuinfo's "model name";
// - fast and efficient processors from the hybrid PMU lists (cpu_core, cpu_atom), else from
//   differing cpu_capacity values; 0/0 on uniform machines.
class LinuxCpuReader final : public CpuSource {
public:
    explicit LinuxCpuReader(QString root = QStringLiteral("/"));

    std::optional<QList<CpuTicks>> processorTicks() override;
    std::optional<double> loadAverage() override;
    CoreCounts coreCounts() override;
    QString brandString() override;

private:
    // user, system, idle, nice at full width, as last reported.
    using RawTicks = std::array<uint64_t, 4>;

    QString path(const char* relative) const;
    QString root_;
    KeptFile stat_;
    KeptFile loadavg_;
    QList<RawTicks> lastRaw_;
};

} // namespace orvalis
