#pragma once

#include "platform/MachineSources.h"

#include <QStringList>

namespace orvalis {

// The machine's batteries and adapters from `root`/sys/class/power_supply, presented with the
// keys the sampler reads (see BatteryKeys):
//   batteries    type "Battery" and scope other than "Device" (peripherals report "Device");
//                capacities in mAh or mWh as the battery counts them, temperature in hundredths
//                of a degree, voltage in mV, current in mA (negative while discharging),
//                minutes remaining while discharging; no power telemetry
//   adapter      Mains and USB supplies; connected when one is online; watts from the USB-PD
//                contract (voltage_max × current_max) when the supply reports it
//   power source the first battery's "capacity" as "Current Capacity"
class LinuxPowerReader final : public PowerSource {
public:
    explicit LinuxPowerReader(QString root = QStringLiteral("/"));

    QList<PropertyValue> batteries() override;
    PropertyValue firstPowerSourceDescription() override;
    PropertyValue externalAdapterDetails() override;

private:
    struct Supplies {
        QStringList batteries; // directories
        QStringList adapters;
    };
    Supplies supplies() const;
    PropertyValue batteryProperties(const QString& directory, const QStringList& adapters) const;
    QString root_;
};

} // namespace orvalis
