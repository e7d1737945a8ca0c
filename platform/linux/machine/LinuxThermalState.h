#pragma once

#include "platform/ThermalState.h"
#include "platform/linux/sysfs/ThermalZoneInventory.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

namespace orvalis {

// The machine's thermal state from the kernel's thermal zones and throttle counters under
// `root`. For each zone, with C its lowest "critical"/"hot" trip point and S its lowest
// "passive" trip (where the kernel starts throttling; C − 10 °C when it has none):
//   critical  temperature ≥ C
//   serious   temperature ≥ S, or a processor throttle counter rose since the last reading
//   fair      temperature ≥ S − 10 °C
//   nominal   otherwise
// The hottest verdict over all zones wins. Safe to call from any thread.
class LinuxThermalState final : public ThermalStateSource {
public:
    explicit LinuxThermalState(QString root = QStringLiteral("/"));

    ThermalState thermalState() const override;

private:
    ThermalState zonesState() const;
    std::optional<uint64_t> throttleEvents() const;

    QString root_;
    ThermalZoneInventory zones_;
    mutable std::mutex mutex_;
    mutable std::optional<uint64_t> lastThrottleEvents_;
};

} // namespace orvalis
