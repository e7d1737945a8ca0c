/*
 * Answers peripheral battery questions from sysfs power supplies and builds the Bluetooth report
 * from BlueZ on the system bus.
 */
#include "platform/linux/peripherals/LinuxPeripheralSources.h"

#include "platform/linux/peripherals/LinuxBluezBatteries.h"

namespace orvalis {

QList<PropertyDictionary> LinuxPeripheralSources::batteryServices()
{
    return powerSupplies_.batteryServices();
}

std::optional<QByteArray> LinuxPeripheralSources::bluetoothReport()
{
    const std::optional<LinuxBluezBatteries::ManagedObjects> objects =
        LinuxBluezBatteries::managedObjects(QDBusConnection::systemBus());
    // No BlueZ answer gives no report at all, unlike an answer with no devices, which gives an
    // empty list.
    if (!objects) return std::nullopt;
    return LinuxBluezBatteries::profilerReport(*objects);
}

} // namespace orvalis
