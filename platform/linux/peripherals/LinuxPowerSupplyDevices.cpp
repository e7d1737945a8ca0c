#include "platform/linux/peripherals/LinuxPowerSupplyDevices.h"

#include "platform/linux/machine/SysFiles.h"

namespace orvalis {

LinuxPowerSupplyDevices::LinuxPowerSupplyDevices(QString root) : root_(std::move(root))
{
    while (root_.endsWith(QLatin1Char('/'))) root_.chop(1);
}

QList<PropertyDictionary> LinuxPowerSupplyDevices::batteryServices() const
{
    QList<PropertyDictionary> services;
    const QString classFolder = root_ + QStringLiteral("/sys/class/power_supply");
    for (const QString& name : SysFiles::entries(classFolder)) {
        const QString folder = classFolder + QLatin1Char('/') + name + QLatin1Char('/');
        if (SysFiles::readLine(folder + QStringLiteral("scope")) != QByteArrayView("Device")) continue;
        const std::optional<int64_t> capacity = SysFiles::readInteger(folder + QStringLiteral("capacity"));
        if (!capacity) continue;
        PropertyDictionary service;
        service.insert(QStringLiteral("BatteryPercent"), *capacity);
        const std::optional<QByteArray> model = SysFiles::readLine(folder + QStringLiteral("model_name"));
        service.insert(QStringLiteral("Product"), model && !model->isEmpty() ? QString::fromUtf8(*model) : name);
        services.append(std::move(service));
    }
    return services;
}

} // namespace orvalis
