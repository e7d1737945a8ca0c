/*
 * Sorts the power supply folders under root into machine batteries, adapters and peripherals.
 * list() reads the folder's names through the KeptDirectory, sorts them, and forgets cached kinds
 * for names no longer there. It classifies each new name once with kindOf and stores the result in
 * kinds_. Only an adapter's online file is read on every call.
 */
#include "platform/linux/sysfs/PowerSupplyInventory.h"

#include "platform/linux/kernelfiles/SysFiles.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace orvalis {

namespace {

bool isAdapterType(QByteArrayView type)
{
    // Any type beginning with "USB" counts as an adapter.
    return type == "Mains" || type.startsWith("USB");
}

} // namespace

bool PowerSupplies::anyAdapterOnline() const
{
    // False when there are no adapters.
    return std::any_of(adapters.cbegin(), adapters.cend(), [](const PowerSupply& adapter) { return adapter.online; });
}

// Trailing slashes are trimmed so that a root of "/" gives "/sys/class/power_supply/" and not a
// doubled slash.
PowerSupplyInventory::PowerSupplyInventory(QString root)
{
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    classFolder_ = root + QStringLiteral("/sys/class/power_supply/");
    folder_ = std::make_unique<KeptDirectory>(classFolder_);
}

std::optional<PowerSupplyInventory::Kind> PowerSupplyInventory::kindOf(const PowerSupply& supply)
{
    // Scope is checked before type, so a device battery whose type is "Battery" still counts as a
    // peripheral; an unreadable scope falls through to the type check.
    if (SysFiles::readLine(supply.file("scope")) == QByteArrayView("Device")) return Kind::peripheral;
    const std::optional<QByteArray> type = SysFiles::readLine(supply.file("type"));
    if (!type) return std::nullopt;
    if (*type == "Battery") return Kind::machineBattery;
    if (isAdapterType(*type)) return Kind::adapter;
    return Kind::other;
}

PowerSupplies PowerSupplyInventory::list() const
{
    QStringList names;
    folder_->forEach([&](std::string_view name) { names.append(QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())))); });
    // Sorting gives the name order of the lists and lets the removeIf below use binary_search.
    std::sort(names.begin(), names.end());
    // Supplies no longer listed are forgotten, so a name that comes back is read again.
    kinds_.removeIf([&](auto it) { return !std::binary_search(names.cbegin(), names.cend(), it.key()); });

    PowerSupplies found;
    for (const QString& name : std::as_const(names)) {
        PowerSupply supply{name, classFolder_ + name + QLatin1Char('/')};
        auto known = kinds_.constFind(name);
        if (known == kinds_.cend()) {
            // A supply whose type cannot be read (yet: it may still be being set up) is left out
            // and read again next time.
            const std::optional<Kind> kind = kindOf(supply);
            if (!kind) continue;
            known = kinds_.insert(name, *kind);
        }
        switch (*known) {
        case Kind::peripheral: found.peripherals.append(std::move(supply)); break;
        case Kind::machineBattery: found.machineBatteries.append(std::move(supply)); break;
        case Kind::adapter:
            // An unreadable online file counts as offline.
            supply.online = SysFiles::readInteger(supply.file("online")).value_or(0) != 0;
            found.adapters.append(std::move(supply));
            break;
        // The kind "other" stays cached, so such a supply is not classified again while it is
        // listed.
        case Kind::other: break;
        }
    }
    return found;
}

} // namespace orvalis
