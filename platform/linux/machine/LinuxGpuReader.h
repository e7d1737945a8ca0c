#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/kernelfiles/KeptEntryFiles.h"

#include <memory>

namespace orvalis {

// Graphics accelerators with their load and memory in use:
// - amdgpu cards under `root`/sys/class/drm: gpu_busy_percent, and mem_info_gtt_used plus
//   mem_info_vram_used as memory in use;
// - NVIDIA cards through the driver's management library, loaded only when it is installed and
//   only for the real root (a fixture tree has no driver);
// anything else gives no accelerator.
class LinuxGpuReader final : public AcceleratorSource {
public:
    explicit LinuxGpuReader(QString root = QStringLiteral("/"));
    ~LinuxGpuReader() override;

    QList<AcceleratorFacts> accelerators() override;

private:
    class Nvml;
    QList<AcceleratorFacts> amdgpuCards();
    QString root_;
    KeptEntryFiles cards_; // each card's busy percentage and memory counters
    std::unique_ptr<Nvml> nvml_;
};

} // namespace orvalis
