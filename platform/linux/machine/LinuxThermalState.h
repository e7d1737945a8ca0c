#pragma once

#include "platform/ThermalState.h"
#include "platform/linux/sysfs/ThermalZoneInventory.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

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
    ~LinuxThermalState() override;
    LinuxThermalState(const LinuxThermalState&) = delete;
    LinuxThermalState& operator=(const LinuxThermalState&) = delete;

    ThermalState thermalState() const override;

private:
    ThermalState zonesState() const;
    // Under mutex_.
    std::optional<uint64_t> throttleEvents() const;
    void closeThrottleCounters() const;

    QString root_;
    ThermalZoneInventory zones_;
    mutable std::mutex mutex_;
    mutable std::optional<uint64_t> lastThrottleEvents_;
    // The throttle counters of the processors listed last, kept open and read again from the
    // start each time (-1 where a processor has none).
    mutable QStringList throttleProcessors_;
    mutable std::vector<int> throttleCounters_;
};

} // namespace orvalis
