#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/kernelfiles/KeptEntryFiles.h"

#include <memory>
#include <optional>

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
    // The first DRM card's device: its name in the system's PCI id table, else its driver's
    // name, else "GPU". Read once; devices do not come and go while the app runs.
    std::optional<QString> deviceName() override;

private:
    class Nvml;
    QList<AcceleratorFacts> amdgpuCards();
    std::optional<QString> readDeviceName() const;
    QString root_;
    std::optional<std::optional<QString>> deviceName_;
    KeptEntryFiles cards_; // each card's busy percentage and memory counters
    std::unique_ptr<Nvml> nvml_;
};

// A device's name in a PCI id table (the hwdata format), by lower-case hex vendor and device ids.
std::optional<QString> pciDeviceName(QByteArrayView table, QByteArrayView vendor, QByteArrayView device);

} // namespace orvalis
