#pragma once

#include "platform/PeripheralSources.h"
#include "platform/linux/peripherals/LinuxPowerSupplyDevices.h"

namespace orvalis {

// Input devices from sysfs, Bluetooth devices from BlueZ on the system bus.
class LinuxPeripheralSources final : public PeripheralSources {
public:
    QList<PropertyDictionary> batteryServices() override;
    std::optional<QByteArray> bluetoothReport() override;

private:
    LinuxPowerSupplyDevices powerSupplies_;
};

} // namespace orvalis
