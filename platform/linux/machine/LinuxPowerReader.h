#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/sysfs/PowerSupplyInventory.h"

namespace orvalis {

// The machine's batteries and adapters (as PowerSupplyInventory sorts them) under `root`,
// presented with the keys the sampler reads (see BatteryKeys):
//   batteries    capacities in mAh or mWh as the battery counts them, temperature in hundredths
//                of a degree, voltage in mV, current in mA (negative while discharging),
//                minutes remaining while discharging; no power telemetry
//   adapter      connected when one is online; watts from the USB-PD contract
//                (voltage_max × current_max) when the supply reports it
//   power source the first battery's "capacity" as "Current Capacity"
class LinuxPowerReader final : public PowerSource {
public:
    explicit LinuxPowerReader(QString root = QStringLiteral("/"));

    QList<PropertyValue> batteries() override;
    PropertyValue firstPowerSourceDescription() override;
    PropertyValue externalAdapterDetails() override;

private:
    static PropertyValue batteryProperties(const PowerSupply& battery, const PowerSupplies& supplies);
    PowerSupplyInventory inventory_;
};

} // namespace orvalis
