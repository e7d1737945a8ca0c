#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/sysfs/PowerSupplyInventory.h"

namespace orvalis {

// The machine's batteries and adapters (as PowerSupplyInventory sorts them) under `root`:
//   batteries  capacities in mAh or mWh as the battery counts them, voltage and current to the
//              millivolt and milliampere (current negative while discharging), minutes left
//              while discharging, the charge level from "capacity"; on external power when an
//              adapter is online
//   adapter    watts from the USB-PD contract (voltage_max × current_max) of the first online
//              adapter that reports it
class LinuxPowerReader final : public PowerSource {
public:
    explicit LinuxPowerReader(QString root = QStringLiteral("/"));

    QList<BatteryFacts> batteries() override;
    std::optional<double> adapterWatts() override;

private:
    static BatteryFacts batteryFacts(const PowerSupply& battery, const PowerSupplies& supplies);
    PowerSupplyInventory inventory_;
};

} // namespace orvalis
