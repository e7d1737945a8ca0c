#include "platform/linux/machine/LinuxPowerReader.h"
#include "platform/linux/sysfs/LinuxThermalState.h"
#include "tests/support/FixtureTree.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(LinuxPowerReader, ReadsALaptopBattery)
{
    LinuxPowerReader reader(machineFixture("laptop"));
    BatteryFacts expected;
    expected.present = true;
    expected.designCapacity = 57'000; // mWh: the battery counts energy
    expected.fullChargeCapacity = 51'300;
    expected.cycleCount = 143;
    expected.percent = 76;
    expected.externalPower = false;
    expected.celsius = 31.2;
    expected.volts = 15.6;
    expected.amperes = -0.625;     // 9.75 W at 15.6 V, discharging
    expected.minutesToEmpty = 240; // 39 Wh at 9.75 W
    // The mouse's battery (scope Device) is a peripheral.
    EXPECT_EQ(reader.batteries(), QList<BatteryFacts>{expected});
    EXPECT_FALSE(reader.adapterWatts()); // the charger is unplugged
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
    const BatteryFacts battery = reader.batteries().value(0);
    EXPECT_TRUE(battery.charging);
    EXPECT_EQ(battery.externalPower, true);
    EXPECT_EQ(battery.designCapacity, 4000); // mAh when the battery counts charge
    EXPECT_EQ(battery.amperes, 1.2);         // charging: positive
    EXPECT_FALSE(battery.minutesToEmpty);    // only while discharging
    EXPECT_FALSE(battery.present);
    EXPECT_EQ(reader.adapterWatts(), 65.0);
}

TEST(LinuxPowerReader, ADesktopHasNoBatteryAndAnAdapterOfUnknownPower)
{
    LinuxPowerReader reader(machineFixture("desktop"));
    EXPECT_TRUE(reader.batteries().isEmpty());
    EXPECT_FALSE(reader.adapterWatts());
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
