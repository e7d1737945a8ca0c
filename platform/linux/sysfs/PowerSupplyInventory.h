#pragma once

#include "platform/linux/kernelfiles/KeptDirectory.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orvalis {

// One folder under /sys/class/power_supply.
struct PowerSupply {
    QString name;        // "BAT0", "AC", "hidpp_battery_0"
    QString folder;      // absolute, ending in '/'
    bool online = false; // adapters: plugged in and delivering

    QString file(const char* attribute) const { return folder + QLatin1String(attribute); }
};

// What the supplies power, decided here and nowhere else:
//   peripherals       scope "Device": batteries of mice, keyboards, headsets and pads
//   machineBatteries  type "Battery" otherwise
//   adapters          type "Mains" or "USB…" otherwise; `online` says whether one is plugged in
// Other supplies (a UPS, a wireless charger) are left out. Each list is sorted by name.
struct PowerSupplies {
    QList<PowerSupply> machineBatteries;
    QList<PowerSupply> adapters;
    QList<PowerSupply> peripherals;

    bool anyAdapterOnline() const;
};

// The power supplies under `root`/sys/class/power_supply.
class PowerSupplyInventory {
public:
    explicit PowerSupplyInventory(QString root = QStringLiteral("/"));

    // Lists afresh on every call: chargers are plugged in and peripherals switched on. What a
    // supply is (its scope and type) is read once per name while the name stays listed;
    // whether an adapter is online is read on every call.
    PowerSupplies list() const;

private:
    enum class Kind { peripheral, machineBattery, adapter, other };
    static std::optional<Kind> kindOf(const PowerSupply& supply);

    QString classFolder_;
    std::unique_ptr<KeptDirectory> folder_;
    mutable QHash<QString, Kind> kinds_;
};

} // namespace orvalis
