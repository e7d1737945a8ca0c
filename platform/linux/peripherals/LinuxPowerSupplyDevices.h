#pragma once

#include "platform/PropertyValue.h"

#include <QList>
#include <QString>

namespace orvalis {

// Batteries of peripherals from `root`/sys/class/power_supply: supplies whose scope is
// "Device" (wireless mice, keyboards, game pads and other HID devices) and that report a
// numeric "capacity". Supplies that only know a coarse capacity_level are left out. Each
// becomes {"BatteryPercent": capacity, "Product": model_name, else the supply's folder name}.
class LinuxPowerSupplyDevices {
public:
    explicit LinuxPowerSupplyDevices(QString root = QStringLiteral("/"));

    QList<PropertyDictionary> batteryServices() const;

private:
    QString root_;
};

} // namespace orvalis
