#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace orvalis {

// One thermal_zoneN folder under /sys/class/thermal.
struct ThermalZone {
    int number = 0;
    QString folder;  // absolute, ending in '/'
    QByteArray type; // "x86_pkg_temp", "acpitz"; empty when unreadable

    QString file(const char* attribute) const { return folder + QLatin1String(attribute); }
};

// The thermal zones under `root`/sys/class/thermal, in zone order (thermal_zone2 before
// thermal_zone10). Cooling devices and other entries are left out.
class ThermalZoneInventory {
public:
    explicit ThermalZoneInventory(QString root = QStringLiteral("/"));

    QList<ThermalZone> list() const;

private:
    QString classFolder_;
};

} // namespace orvalis
