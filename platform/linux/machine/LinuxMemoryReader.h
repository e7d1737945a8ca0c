#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/kernelfiles/KeptEntryFiles.h"
#include "platform/linux/kernelfiles/KeptFile.h"

namespace orvalis {

// Memory facts from /proc/meminfo, zram and pressure stall information under `root`:
//   total, available = MemTotal, MemAvailable     anonymous = Active(anon) + Inactive(anon)
//   fileCache  = Active(file) + Inactive(file) + SReclaimable
//   kernel     = Unevictable + SUnreclaim + KernelStack + PageTables
//   compressed = Zswap + the memory zram devices use
// Pressure: /proc/pressure/memory "full avg10" ≥ 10 is critical, "some avg10" ≥ 10 a warning;
// without pressure stall information, MemAvailable below 5 % / 10 % of MemTotal.
class LinuxMemoryReader final : public MemorySource {
public:
    explicit LinuxMemoryReader(QString root = QStringLiteral("/"));

    MemoryFacts memoryFacts() override;

private:
    uint64_t zramBytes();
    QString root_;
    KeptFile meminfo_;
    KeptFile pressure_;
    KeptEntryFiles blockDevices_; // each zram device's mm_stat
};

} // namespace orvalis
