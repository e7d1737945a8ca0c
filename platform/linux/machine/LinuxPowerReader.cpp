/*
 * Turns power_supply sysfs attributes into BatteryFacts and an adapter wattage. Each call lists
 * the supplies again through the inventory. batteryFacts reads one battery's values, truncating
 * micro-units to milli-units with integer division before converting to double. An unreadable
 * attribute leaves its fact unset, and fallbacks derive current from power and voltage, and
 * minutes left from energy or charge.
 */
#include "platform/linux/machine/LinuxPowerReader.h"

#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/kernelfiles/SysFiles.h"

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
    // llabs(INT64_MIN) cannot be represented, so that one value maps to INT64_MAX.
    return value == INT64_MIN ? INT64_MAX : std::llabs(value);
}

} // namespace

LinuxPowerReader::LinuxPowerReader(QString root) : inventory_(std::move(root)) {}

BatteryFacts LinuxPowerReader::batteryFacts(const PowerSupply& battery, const PowerSupplies& supplies)
{
    BatteryFacts facts;
    // Any non-zero value means present; an unreadable file leaves it unset.
    if (const auto present = readValue(battery, "present")) facts.present = *present != 0;

    // Batteries count either charge (µAh) or energy (µWh); both figures come from one family.
    const auto chargeDesign = readValue(battery, "charge_full_design");
    const auto chargeFull = readValue(battery, "charge_full");
    const auto energyDesign = readValue(battery, "energy_full_design");
    const auto energyFull = readValue(battery, "energy_full");
    // Charge wins when both families are complete, and a half pair is never mixed with the other
    // family. For example, 5000000 µAh becomes 5000 mAh.
    if (chargeDesign && chargeFull) {
        facts.designCapacity = *chargeDesign / 1000;
        facts.fullChargeCapacity = *chargeFull / 1000;
    } else if (energyDesign && energyFull) {
        facts.designCapacity = *energyDesign / 1000;
        facts.fullChargeCapacity = *energyFull / 1000;
    }

    facts.cycleCount = readValue(battery, "cycle_count");
    facts.percent = readValue(battery, "capacity");
    const QByteArray status = SysFiles::readLine(battery.file("status")).value_or(QByteArray());
    const bool discharging = status == "Discharging";
    facts.charging = status == "Charging";

    // Connected when any adapter is online; without adapters listed, the battery's own status.
    if (!supplies.adapters.isEmpty()) facts.externalPower = supplies.anyAdapterOnline();
    else if (!status.isEmpty() && status != "Unknown") facts.externalPower = !discharging;

    // The value is in tenths of a degree, so 315 is 31.5 °C; magnitudes of a million or more are
    // dropped.
    if (const auto tenths = readValue(battery, "temp"); tenths && std::abs(*tenths) < 1'000'000)
        facts.celsius = double(*tenths) / 10;

    const auto microvolts = readValue(battery, "voltage_now");
    // Truncates to whole millivolts first: 12345678 µV becomes 12345 mV, then 12.345 V.
    if (microvolts) facts.volts = double(*microvolts / 1000) / 1000;
    std::optional<int64_t> microamperes = readValue(battery, "current_now");
    const auto microwatts = readValue(battery, "power_now");
    // Energy-counting batteries report power instead of current.
    if (!microamperes && microwatts && microvolts && *microvolts > 0)
        microamperes = checkedInteger<int64_t>(double(*microwatts) / double(*microvolts) * 1e6);
    if (microamperes) {
        // Drivers disagree on the sign; discharging is negative here.
        const int64_t milliamperes = magnitude(*microamperes) / 1000;
        facts.amperes = double(discharging ? -milliamperes : milliamperes) / 1000;
    }

    if (discharging) {
        // The driver's own estimate comes first; zero or less counts as none.
        if (const auto seconds = readValue(battery, "time_to_empty_now"); seconds && *seconds > 0)
            facts.minutesToEmpty = *seconds / 60;
        const auto energyNow = readValue(battery, "energy_now");
        const auto chargeNow = readValue(battery, "charge_now");
        // Next comes energy left over power draw: 30000000 µWh at 10000000 µW is 3 h, or 180
        // minutes.
        if (!facts.minutesToEmpty && energyNow && microwatts && *microwatts > 0)
            facts.minutesToEmpty = checkedInteger<int64_t>(double(*energyNow) / double(*microwatts) * 60);
        // Last comes charge left over the current's magnitude; that current may itself have been
        // derived from power above.
        if (!facts.minutesToEmpty && chargeNow && microamperes && *microamperes != 0)
            facts.minutesToEmpty = checkedInteger<int64_t>(double(*chargeNow) / double(magnitude(*microamperes)) * 60);
    }
    return facts;
}

QList<BatteryFacts> LinuxPowerReader::batteries()
{
    // Listed once, so every battery is judged against the same adapters.
    const PowerSupplies supplies = inventory_.list();
    QList<BatteryFacts> result;
    for (const PowerSupply& battery : supplies.machineBatteries) result.append(batteryFacts(battery, supplies));
    return result;
}

std::optional<double> LinuxPowerReader::adapterWatts()
{
    // Lists the supplies again on each call, and skips offline adapters in the inventory's order.
    for (const PowerSupply& adapter : inventory_.list().adapters) {
        if (!adapter.online) continue;
        const auto microvolts = readValue(adapter, "voltage_max");
        const auto microamperes = readValue(adapter, "current_max");
        if (!microvolts || !microamperes || *microvolts <= 0 || *microamperes <= 0) continue;
        // µV × µA is picowatts. For example, 20000000 µV at 3250000 µA is 65 W.
        return double(*microvolts) * double(*microamperes) / 1e12;
    }
    return std::nullopt;
}

} // namespace orvalis
