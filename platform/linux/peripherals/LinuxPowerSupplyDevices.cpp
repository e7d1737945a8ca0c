/*
 * Builds the battery dictionaries of peripheral power supplies, reading each supply's capacity and
 * model_name afresh on every call.
 */
#include "platform/linux/peripherals/LinuxPowerSupplyDevices.h"

#include "platform/linux/kernelfiles/SysFiles.h"

namespace orvalis {

LinuxPowerSupplyDevices::LinuxPowerSupplyDevices(QString root) : inventory_(std::move(root)) {}

QList<PropertyDictionary> LinuxPowerSupplyDevices::batteryServices() const
{
    QList<PropertyDictionary> services;
    for (const PowerSupply& supply : inventory_.list().peripherals) {
        const std::optional<int64_t> capacity = SysFiles::readInteger(supply.file("capacity"));
        // A supply without a readable integer capacity is left out.
        if (!capacity) continue;
        const std::optional<QByteArray> model = SysFiles::readLine(supply.file("model_name"));
        // An unreadable or empty model_name falls back to the supply's folder name.
        const QString product = model && !model->isEmpty() ? QString::fromUtf8(*model) : supply.name;
        services.append(PropertyDictionary{{QStringLiteral("BatteryPercent"), *capacity},
                                           {QStringLiteral("Product"), product}});
    }
    return services;
}

} // namespace orvalis
