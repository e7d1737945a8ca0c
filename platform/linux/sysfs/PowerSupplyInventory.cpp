#include "platform/linux/sysfs/PowerSupplyInventory.h"

#include "platform/linux/machine/SysFiles.h"

#include <algorithm>

namespace orvalis {

namespace {

bool isAdapterType(QByteArrayView type)
{
    return type == "Mains" || type.startsWith("USB");
}

} // namespace

bool PowerSupplies::anyAdapterOnline() const
{
    return std::any_of(adapters.cbegin(), adapters.cend(), [](const PowerSupply& adapter) { return adapter.online; });
}

PowerSupplyInventory::PowerSupplyInventory(QString root)
{
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    classFolder_ = root + QStringLiteral("/sys/class/power_supply/");
}

PowerSupplies PowerSupplyInventory::list() const
{
    PowerSupplies found;
    for (const QString& name : SysFiles::entries(classFolder_)) {
        PowerSupply supply{name, classFolder_ + name + QLatin1Char('/')};
        if (SysFiles::readLine(supply.file("scope")) == QByteArrayView("Device")) {
            found.peripherals.append(std::move(supply));
            continue;
        }
        const QByteArray type = SysFiles::readLine(supply.file("type")).value_or(QByteArray());
        if (type == "Battery") {
            found.machineBatteries.append(std::move(supply));
        } else if (isAdapterType(type)) {
            supply.online = SysFiles::readInteger(supply.file("online")).value_or(0) != 0;
            found.adapters.append(std::move(supply));
        }
    }
    return found;
}

} // namespace orvalis
