#include "platform/PeripheralSources.h"
#include "platform/linux/peripherals/LinuxBluezBatteries.h"
#include "platform/linux/peripherals/LinuxPowerSupplyDevices.h"

namespace orvalis {

namespace {

// Input devices from sysfs, Bluetooth devices from BlueZ.
class LinuxPeripheralSources final : public PeripheralSources {
public:
    QList<PropertyDictionary> batteryServices() override { return powerSupplies_.batteryServices(); }

    std::optional<QByteArray> bluetoothReport() override
    {
        const std::optional<LinuxBluezBatteries::ManagedObjects> objects = LinuxBluezBatteries::managedObjects(QDBusConnection::systemBus());
        if (!objects) return std::nullopt;
        return LinuxBluezBatteries::profilerReport(*objects);
    }

private:
    LinuxPowerSupplyDevices powerSupplies_;
};

} // namespace

PeripheralSources& PeripheralSources::system()
{
    static LinuxPeripheralSources sources;
    return sources;
}

} // namespace orvalis
