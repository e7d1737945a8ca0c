#include "platform/linux/machine/LinuxPowerReader.h"
#include "platform/linux/sysfs/LinuxThermalState.h"
#include "tests/platform/linux/machine/FixtureTree.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using namespace BatteryKeys;

TEST(LinuxPowerReader, PresentsALaptopBatteryWithTheSamplersKeys)
{
    LinuxPowerReader reader(machineFixture("laptop"));
    const QList<PropertyValue> batteries = reader.batteries();
    ASSERT_EQ(batteries.size(), 1); // the mouse's battery (scope Device) is a peripheral
    const PropertyValue expected = PropertyDictionary{
        {batteryInstalled, true},
        {designCapacity, 57'000},
        {nominalChargeCapacity, 51'300},
        {cycleCount, 143},
        {isCharging, false},
        {externalConnected, false},
        {temperature, 3120},
        {voltage, 15'600},
        {instantAmperage, -625}, // 9.75 W at 15.6 V, discharging
        {timeRemaining, 240},    // 39 Wh at 9.75 W
    };
    EXPECT_EQ(batteries[0], expected);
    EXPECT_EQ(reader.firstPowerSourceDescription()[currentCapacity].int64Value(), 76);
    EXPECT_TRUE(reader.externalAdapterDetails().isMissing()); // the charger is unplugged
}

TEST(LinuxPowerReader, ChargerAndChargingStates)
{
    ScratchTree tree;
    tree.write("sys/class/power_supply/BAT1/type", "Battery\n");
    tree.write("sys/class/power_supply/BAT1/status", "Charging\n");
    tree.write("sys/class/power_supply/BAT1/charge_full_design", "4000000\n");
    tree.write("sys/class/power_supply/BAT1/charge_full", "3600000\n");
    tree.write("sys/class/power_supply/BAT1/current_now", "-1200000\n");
    tree.write("sys/class/power_supply/BAT1/time_to_empty_now", "3600\n");
    tree.write("sys/class/power_supply/usb/type", "USB\n");
    tree.write("sys/class/power_supply/usb/online", "1\n");
    tree.write("sys/class/power_supply/usb/voltage_max", "20000000\n");
    tree.write("sys/class/power_supply/usb/current_max", "3250000\n");
    LinuxPowerReader reader(tree.root());
    const PropertyValue battery = reader.batteries().value(0);
    EXPECT_EQ(battery[isCharging].boolValue(), true);
    EXPECT_EQ(battery[externalConnected].boolValue(), true);
    EXPECT_EQ(battery[designCapacity].int64Value(), 4000); // mAh when the battery counts charge
    EXPECT_EQ(battery[instantAmperage].int64Value(), 1200); // charging: positive
    EXPECT_TRUE(battery[timeRemaining].isMissing());       // only while discharging
    EXPECT_TRUE(battery[batteryInstalled].isMissing());
    EXPECT_EQ(reader.externalAdapterDetails()[watts].doubleValue(), 65.0);
}

TEST(LinuxPowerReader, ADesktopHasNoBatteryAndAnAdapterOfUnknownPower)
{
    LinuxPowerReader reader(machineFixture("desktop"));
    EXPECT_TRUE(reader.batteries().isEmpty());
    EXPECT_TRUE(reader.firstPowerSourceDescription().isMissing());
    EXPECT_TRUE(reader.externalAdapterDetails().isMissing());
    EXPECT_TRUE(LinuxPowerReader("/nonexistent").batteries().isEmpty());
}

TEST(LinuxThermalState, ZonesAndThrottleCounters)
{
    // 88 °C is within 10 °C of the 95 °C passive trip; the second zone's 0 trip is unused.
    EXPECT_EQ(LinuxThermalState(machineFixture("laptop")).thermalState(), ThermalState::fair);
    // Only a critical trip at 105 °C: throttling is taken to start 10 °C below it.
    EXPECT_EQ(LinuxThermalState(machineFixture("desktop")).thermalState(), ThermalState::serious);
    EXPECT_EQ(LinuxThermalState("/nonexistent").thermalState(), ThermalState::nominal);

    const struct {
        const char* temperature;
        ThermalState expected;
    } cases[] = {{"60000", ThermalState::nominal}, {"85000", ThermalState::fair},
                 {"95000", ThermalState::serious}, {"104999", ThermalState::serious},
                 {"110000", ThermalState::critical}};
    for (const auto& c : cases) {
        ScratchTree tree;
        tree.write("sys/class/thermal/thermal_zone3/temp", c.temperature);
        tree.write("sys/class/thermal/thermal_zone3/trip_point_0_type", "passive\n");
        tree.write("sys/class/thermal/thermal_zone3/trip_point_0_temp", "95000\n");
        tree.write("sys/class/thermal/thermal_zone3/trip_point_1_type", "hot\n");
        tree.write("sys/class/thermal/thermal_zone3/trip_point_1_temp", "105000\n");
        EXPECT_EQ(LinuxThermalState(tree.root()).thermalState(), c.expected) << c.temperature;
    }

    // A throttle counter that rises between two readings means the processor is being slowed.
    ScratchTree tree;
    const QString counter = "sys/devices/system/cpu/cpu2/thermal_throttle/core_throttle_count";
    tree.write(counter, "7\n");
    LinuxThermalState state(tree.root());
    EXPECT_EQ(state.thermalState(), ThermalState::nominal);
    tree.write(counter, "9\n");
    EXPECT_EQ(state.thermalState(), ThermalState::serious);
    EXPECT_EQ(state.thermalState(), ThermalState::nominal);
}

} // namespace
} // namespace orvalis
