#include "platform/linux/machine/LinuxPowerReader.h"

#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/machine/SysFiles.h"

#include <cmath>
#include <cstdlib>

namespace orvalis {

namespace {

std::optional<int64_t> readValue(const QString& directory, const char* file)
{
    return SysFiles::readInteger(directory + QLatin1Char('/') + QLatin1String(file));
}

std::optional<QByteArray> readText(const QString& directory, const char* file)
{
    return SysFiles::readLine(directory + QLatin1Char('/') + QLatin1String(file));
}

// |value| without the overflow of negating the smallest integer.
int64_t magnitude(int64_t value)
{
    return value == INT64_MIN ? INT64_MAX : std::llabs(value);
}

bool isAdapterType(QByteArrayView type)
{
    return type == "Mains" || type.startsWith("USB");
}

} // namespace

LinuxPowerReader::LinuxPowerReader(QString root) : root_(std::move(root)) {}

LinuxPowerReader::Supplies LinuxPowerReader::supplies() const
{
    Supplies found;
    const QString base = root_ + QLatin1String("/sys/class/power_supply/");
    for (const QString& name : SysFiles::entries(base)) {
        const QString directory = base + name;
        const QByteArray type = readText(directory, "type").value_or(QByteArray());
        if (type == "Battery") {
            if (readText(directory, "scope") != QByteArray("Device")) found.batteries.append(directory);
        } else if (isAdapterType(type)) {
            found.adapters.append(directory);
        }
    }
    return found;
}

PropertyValue LinuxPowerReader::batteryProperties(const QString& directory, const QStringList& adapters) const
{
    using namespace BatteryKeys;
    PropertyDictionary properties;
    if (const auto present = readValue(directory, "present")) properties.insert(batteryInstalled, *present != 0);

    // Batteries count either charge (µAh) or energy (µWh); both figures come from one family.
    const auto chargeDesign = readValue(directory, "charge_full_design");
    const auto chargeFull = readValue(directory, "charge_full");
    const auto energyDesign = readValue(directory, "energy_full_design");
    const auto energyFull = readValue(directory, "energy_full");
    if (chargeDesign && chargeFull) {
        properties.insert(designCapacity, *chargeDesign / 1000);
        properties.insert(nominalChargeCapacity, *chargeFull / 1000);
    } else if (energyDesign && energyFull) {
        properties.insert(designCapacity, *energyDesign / 1000);
        properties.insert(nominalChargeCapacity, *energyFull / 1000);
    }

    if (const auto cycles = readValue(directory, "cycle_count")) properties.insert(cycleCount, *cycles);
    const QByteArray status = readText(directory, "status").value_or(QByteArray());
    const bool discharging = status == "Discharging";
    properties.insert(isCharging, status == "Charging");

    // Connected when any adapter is online; without adapters listed, the battery's own status.
    if (!adapters.isEmpty()) {
        bool online = false;
        for (const QString& adapter : adapters) online = online || readValue(adapter, "online").value_or(0) != 0;
        properties.insert(externalConnected, online);
    } else if (!status.isEmpty() && status != "Unknown") {
        properties.insert(externalConnected, !discharging);
    }

    if (const auto tenths = readValue(directory, "temp"); tenths && std::abs(*tenths) < 1'000'000)
        properties.insert(temperature, *tenths * 10);

    const auto microvolts = readValue(directory, "voltage_now");
    if (microvolts) properties.insert(voltage, *microvolts / 1000);
    std::optional<int64_t> microamperes = readValue(directory, "current_now");
    const auto microwatts = readValue(directory, "power_now");
    // Energy-counting batteries report power instead of current.
    if (!microamperes && microwatts && microvolts && *microvolts > 0)
        microamperes = checkedInteger<int64_t>(double(*microwatts) / double(*microvolts) * 1e6);
    if (microamperes) {
        // Drivers disagree on the sign; discharging is negative here.
        const int64_t milliamperes = magnitude(*microamperes) / 1000;
        properties.insert(instantAmperage, discharging ? -milliamperes : milliamperes);
    }

    if (discharging) {
        std::optional<int64_t> minutes;
        if (const auto seconds = readValue(directory, "time_to_empty_now"); seconds && *seconds > 0)
            minutes = *seconds / 60;
        const auto energyNow = readValue(directory, "energy_now");
        const auto chargeNow = readValue(directory, "charge_now");
        if (!minutes && energyNow && microwatts && *microwatts > 0)
            minutes = checkedInteger<int64_t>(double(*energyNow) / double(*microwatts) * 60);
        if (!minutes && chargeNow && microamperes && *microamperes != 0)
            minutes = checkedInteger<int64_t>(double(*chargeNow) / double(magnitude(*microamperes)) * 60);
        if (minutes) properties.insert(timeRemaining, *minutes);
    }
    return properties;
}

QList<PropertyValue> LinuxPowerReader::batteries()
{
    const Supplies found = supplies();
    QList<PropertyValue> result;
    for (const QString& directory : found.batteries) result.append(batteryProperties(directory, found.adapters));
    return result;
}

PropertyValue LinuxPowerReader::firstPowerSourceDescription()
{
    const Supplies found = supplies();
    if (found.batteries.isEmpty()) return {};
    const auto capacity = readValue(found.batteries.first(), "capacity");
    if (!capacity) return {};
    return PropertyDictionary{{BatteryKeys::currentCapacity, *capacity}};
}

PropertyValue LinuxPowerReader::externalAdapterDetails()
{
    for (const QString& adapter : supplies().adapters) {
        if (readValue(adapter, "online").value_or(0) == 0) continue;
        const auto microvolts = readValue(adapter, "voltage_max");
        const auto microamperes = readValue(adapter, "current_max");
        if (!microvolts || !microamperes || *microvolts <= 0 || *microamperes <= 0) continue;
        return PropertyDictionary{{BatteryKeys::watts, double(*microvolts) * double(*microamperes) / 1e12}};
    }
    return {};
}

} // namespace orvalis
