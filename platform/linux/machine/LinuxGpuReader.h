#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/machine/KeptEntryFiles.h"

#include <memory>

namespace orvalis {

// Graphics accelerators, each presented as a property dictionary with "PerformanceStatistics"
// {"Device Utilization %", "In use system memory"}:
// - amdgpu cards under `root`/sys/class/drm: gpu_busy_percent, and mem_info_gtt_used plus
//   mem_info_vram_used as memory in use;
// - NVIDIA cards through the driver's management library, loaded only when it is installed and
//   only for the real root (a fixture tree has no driver);
// anything else gives no accelerator.
class LinuxGpuReader final : public AcceleratorSource {
public:
    explicit LinuxGpuReader(QString root = QStringLiteral("/"));
    ~LinuxGpuReader() override;

    QList<PropertyValue> accelerators() override;

    // The statistics dictionary as the sampler reads it.
    static PropertyValue statistics(double utilization, uint64_t memoryInUse);

private:
    class Nvml;
    QList<PropertyValue> amdgpuCards();
    QString root_;
    KeptEntryFiles cards_; // each card's busy percentage and memory counters
    std::unique_ptr<Nvml> nvml_;
};

} // namespace orvalis
