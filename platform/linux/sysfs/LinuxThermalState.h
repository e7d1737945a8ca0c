#pragma once

#include "platform/ThermalState.h"
#include "platform/linux/sysfs/ThermalZoneInventory.h"
#include "platform/runtime/Clock.h"

#include <QString>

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
//
// Listing the zones, their trip points and the processors' throttle counters costs far more
// than reading them, and they change only when a driver or a processor comes or goes. So the
// list is taken once, its files are kept open and read again from the start on each reading,
// and it is taken afresh every `relistSeconds` or as soon as a kept file reads as gone. A zone
// or counter that appears, or a trip point that is set anew, is seen within that interval.
class LinuxThermalState final : public ThermalStateSource {
public:
    static constexpr double relistSeconds = 60;

    explicit LinuxThermalState(QString root = QStringLiteral("/"), const Clock& clock = Clock::system());
    ~LinuxThermalState() override;
    LinuxThermalState(const LinuxThermalState&) = delete;
    LinuxThermalState& operator=(const LinuxThermalState&) = delete;

    ThermalState thermalState() const override;

private:
    // A zone with at least one usable trip point, and its temperature file kept open.
    struct WatchedZone {
        int temperature = -1;
        std::optional<int64_t> critical;
        std::optional<int64_t> passive;
    };
    struct Reading {
        ThermalState zones = ThermalState::nominal;
        std::optional<uint64_t> throttleEvents;
        // A kept file has gone since the list was taken.
        bool keptFileGone = false;
    };

    // All under mutex_.
    void relist() const;
    void closeAll() const;
    Reading read() const;

    QString root_;
    const Clock& clock_;
    ThermalZoneInventory inventory_;
    mutable std::mutex mutex_;
    mutable std::optional<double> listedAt_;
    mutable std::vector<WatchedZone> zones_;
    mutable std::vector<int> throttleCounters_;
    mutable std::optional<uint64_t> lastThrottleEvents_;
};

} // namespace orvalis
