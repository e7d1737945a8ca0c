#pragma once

#include "platform/PropertyValue.h"
#include "platform/linux/sysfs/PowerSupplyInventory.h"

#include <QList>
#include <QString>

namespace orvalis {

// Batteries of peripherals under `root`: the supplies PowerSupplyInventory counts as
// peripherals (wireless mice, keyboards, game pads and other HID devices) that report a
// numeric "capacity". Supplies that only know a coarse capacity_level are left out. Each
// becomes {"BatteryPercent": capacity, "Product": model_name, else the supply's folder name}.
class LinuxPowerSupplyDevices {
public:
    explicit LinuxPowerSupplyDevices(QString root = QStringLiteral("/"));

    QList<PropertyDictionary> batteryServices() const;

private:
    PowerSupplyInventory inventory_;
};

} // namespace orvalis
