/*
 * Lists the thermal_zoneN folders under root with their number and type, ordered by number. Other
 * entries in the class folder are skipped.
 */
#include "platform/linux/sysfs/ThermalZoneInventory.h"

#include "platform/linux/kernelfiles/SysFiles.h"

#include <algorithm>

namespace orvalis {

namespace {

constexpr QLatin1StringView zonePrefix("thermal_zone");

// N for "thermal_zoneN"; absent for any other name.
std::optional<int> zoneNumber(const QString& name)
{
    if (!name.startsWith(zonePrefix)) return std::nullopt;
    const QStringView digits = QStringView(name).sliced(zonePrefix.size());
    // Rejects a bare "thermal_zone" and names such as "thermal_zone1a".
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const int number = digits.toInt(&ok);
    // toInt fails on a number too large for an int, and that name is then skipped.
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

ThermalZoneInventory::ThermalZoneInventory(QString root)
{
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    // Trailing slashes are trimmed so that "/" does not produce a doubled slash.
    classFolder_ = root + QStringLiteral("/sys/class/thermal/");
}

QList<ThermalZone> ThermalZoneInventory::list() const
{
    QList<ThermalZone> zones;
    for (const QString& name : SysFiles::entries(classFolder_)) {
        const std::optional<int> number = zoneNumber(name);
        if (!number) continue;
        ThermalZone zone{*number, classFolder_ + name + QLatin1Char('/'), {}};
        zone.type = SysFiles::readLine(zone.file("type")).value_or(QByteArray());
        zones.append(std::move(zone));
    }
    // Sorting by number rather than by name puts thermal_zone2 before thermal_zone10.
    std::sort(zones.begin(), zones.end(), [](const ThermalZone& a, const ThermalZone& b) { return a.number < b.number; });
    return zones;
}

} // namespace orvalis
