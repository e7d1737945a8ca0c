#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/machine/KeptEntryFiles.h"
#include "platform/linux/machine/KeptFile.h"

namespace orvalis {

// Memory facts from /proc/meminfo, zram and pressure stall information under `root`.
// Page counts are in KiB "pages" (pageSize 1024), the unit meminfo uses, so nothing is rounded:
//   internal   = Active(anon) + Inactive(anon)        purgeable = 0 (Linux has no such class)
//   wired      = Unevictable + SUnreclaim + KernelStack + PageTables
//   compressor = Zswap + the memory zram devices use
//   external   = Active(file) + Inactive(file) + SReclaimable
// Pressure: /proc/pressure/memory "full avg10" ≥ 10 is critical, "some avg10" ≥ 10 a warning;
// without pressure stall information, MemAvailable below 5 % / 10 % of MemTotal.
class LinuxMemoryReader final : public MemorySource {
public:
    explicit LinuxMemoryReader(QString root = QStringLiteral("/"));

    MemoryFacts memoryFacts() override;

private:
    uint64_t zramKiB();
    QString root_;
    KeptFile meminfo_;
    KeptFile pressure_;
    KeptEntryFiles blockDevices_; // each zram device's mm_stat
};

} // namespace orvalis
