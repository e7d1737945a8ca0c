#include "platform/linux/machine/LinuxPowerReader.h"

#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/machine/SysFiles.h"

#include <cmath>
#include <cstdlib>

namespace orvalis {

namespace {

std::optional<int64_t> readValue(const PowerSupply& supply, const char* attribute)
{
    return SysFiles::readInteger(supply.file(attribute));
}

// |value| without the overflow of negating the smallest integer.
int64_t magnitude(int64_t value)
{
    return value == INT64_MIN ? INT64_MAX : std::llabs(value);
}

} // namespace

LinuxPowerReader::LinuxPowerReader(QString root) : inventory_(std::move(root)) {}

PropertyValue LinuxPowerReader::batteryProperties(const PowerSupply& battery, const PowerSupplies& supplies)
{
    using namespace BatteryKeys;
    PropertyDictionary properties;
    if (const auto present = readValue(battery, "present")) properties.insert(batteryInstalled, *present != 0);

    // Batteries count either charge (µAh) or energy (µWh); both figures come from one family.
    const auto chargeDesign = readValue(battery, "charge_full_design");
    const auto chargeFull = readValue(battery, "charge_full");
    const auto energyDesign = readValue(battery, "energy_full_design");
    const auto energyFull = readValue(battery, "energy_full");
    if (chargeDesign && chargeFull) {
        properties.insert(designCapacity, *chargeDesign / 1000);
        properties.insert(nominalChargeCapacity, *chargeFull / 1000);
    } else if (energyDesign && energyFull) {
        properties.insert(designCapacity, *energyDesign / 1000);
        properties.insert(nominalChargeCapacity, *energyFull / 1000);
    }

    if (const auto cycles = readValue(battery, "cycle_count")) properties.insert(cycleCount, *cycles);
    const QByteArray status = SysFiles::readLine(battery.file("status")).value_or(QByteArray());
    const bool discharging = status == "Discharging";
    properties.insert(isCharging, status == "Charging");

    // Connected when any adapter is online; without adapters listed, the battery's own status.
    if (!supplies.adapters.isEmpty()) {
        properties.insert(externalConnected, supplies.anyAdapterOnline());
    } else if (!status.isEmpty() && status != "Unknown") {
        properties.insert(externalConnected, !discharging);
    }

    if (const auto tenths = readValue(battery, "temp"); tenths && std::abs(*tenths) < 1'000'000)
        properties.insert(temperature, *tenths * 10);

    const auto microvolts = readValue(battery, "voltage_now");
    if (microvolts) properties.insert(voltage, *microvolts / 1000);
    std::optional<int64_t> microamperes = readValue(battery, "current_now");
    const auto microwatts = readValue(battery, "power_now");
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
        if (const auto seconds = readValue(battery, "time_to_empty_now"); seconds && *seconds > 0)
            minutes = *seconds / 60;
        const auto energyNow = readValue(battery, "energy_now");
        const auto chargeNow = readValue(battery, "charge_now");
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
    const PowerSupplies supplies = inventory_.list();
    QList<PropertyValue> result;
    for (const PowerSupply& battery : supplies.machineBatteries) result.append(batteryProperties(battery, supplies));
    return result;
}

PropertyValue LinuxPowerReader::firstPowerSourceDescription()
{
    const PowerSupplies supplies = inventory_.list();
    if (supplies.machineBatteries.isEmpty()) return {};
    const auto capacity = readValue(supplies.machineBatteries.first(), "capacity");
    if (!capacity) return {};
    return PropertyDictionary{{BatteryKeys::currentCapacity, *capacity}};
}

PropertyValue LinuxPowerReader::externalAdapterDetails()
{
    for (const PowerSupply& adapter : inventory_.list().adapters) {
        if (!adapter.online) continue;
        const auto microvolts = readValue(adapter, "voltage_max");
        const auto microamperes = readValue(adapter, "current_max");
        if (!microvolts || !microamperes || *microvolts <= 0 || *microamperes <= 0) continue;
        return PropertyDictionary{{BatteryKeys::watts, double(*microvolts) * double(*microamperes) / 1e12}};
    }
    return {};
}

} // namespace orvalis
