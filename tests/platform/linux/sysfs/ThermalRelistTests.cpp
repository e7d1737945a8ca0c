#include "platform/fake/FakeClock.h"
#include "platform/linux/sysfs/LinuxThermalState.h"
#include "tests/support/FixtureTree.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// A zone with a passive trip at 95 °C and a critical one at 105 °C.
void writeZone(ScratchTree& tree, int number, const char* temperature)
{
    const QString zone = QStringLiteral("sys/class/thermal/thermal_zone%1/").arg(number);
    tree.write(zone + "temp", temperature);
    tree.write(zone + "trip_point_0_type", "passive\n");
    tree.write(zone + "trip_point_0_temp", "95000\n");
    tree.write(zone + "trip_point_1_type", "critical\n");
    tree.write(zone + "trip_point_1_temp", "105000\n");
}

TEST(LinuxThermalState, KeptTemperaturesReadAfreshAndNewZonesShowAtTheNextListing)
{
    FakeClock clock;
    ScratchTree tree;
    writeZone(tree, 0, "60000\n");
    const LinuxThermalState thermal(tree.root(), clock);
    EXPECT_EQ(thermal.thermalState(), ThermalState::nominal);

    // A kept zone's temperature is read again on every reading.
    tree.write("sys/class/thermal/thermal_zone0/temp", "96000\n");
    EXPECT_EQ(thermal.thermalState(), ThermalState::serious);
    tree.write("sys/class/thermal/thermal_zone0/temp", "60000\n");
    EXPECT_EQ(thermal.thermalState(), ThermalState::nominal);

    // A zone that appears is listed within the interval, and one that goes leaves with it.
    writeZone(tree, 7, "110000\n");
    clock.advance(LinuxThermalState::relistSeconds - 1);
    EXPECT_EQ(thermal.thermalState(), ThermalState::nominal);
    clock.advance(1);
    EXPECT_EQ(thermal.thermalState(), ThermalState::critical);
    ASSERT_TRUE(QDir(tree.root() + "/sys/class/thermal/thermal_zone7").removeRecursively());
    clock.advance(LinuxThermalState::relistSeconds);
    EXPECT_EQ(thermal.thermalState(), ThermalState::nominal);

    // A trip point set anew counts from the next listing.
    tree.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "55000\n");
    clock.advance(LinuxThermalState::relistSeconds);
    EXPECT_EQ(thermal.thermalState(), ThermalState::serious);
}

TEST(LinuxThermalState, ThrottleCountersThatComeAndGoShowAtTheNextListing)
{
    FakeClock clock;
    ScratchTree tree;
    const QString first = "sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count";
    const QString second = "sys/devices/system/cpu/cpu1/thermal_throttle/package_throttle_count";
    tree.write(first, "3\n");
    tree.makeDirectory("sys/devices/system/cpu/cpu1");
    const LinuxThermalState thermal(tree.root(), clock);
    EXPECT_EQ(thermal.thermalState(), ThermalState::nominal);

    // The second processor's counter is not read before the next listing, so its count does
    // not look like a rise until then; from the listing on, its own rises count.
    tree.write(second, "40\n");
    EXPECT_EQ(thermal.thermalState(), ThermalState::nominal);
    clock.advance(LinuxThermalState::relistSeconds);
    EXPECT_EQ(thermal.thermalState(), ThermalState::serious); // 3 → 43
    tree.write(second, "41\n");
    EXPECT_EQ(thermal.thermalState(), ThermalState::serious);
    EXPECT_EQ(thermal.thermalState(), ThermalState::nominal);

    // A processor that goes takes its count with it: the total falls, which is no throttling.
    ASSERT_TRUE(QDir(tree.root() + "/sys/devices/system/cpu/cpu1").removeRecursively());
    clock.advance(LinuxThermalState::relistSeconds);
    EXPECT_EQ(thermal.thermalState(), ThermalState::nominal);
    tree.write(first, "4\n");
    EXPECT_EQ(thermal.thermalState(), ThermalState::serious);
}

} // namespace
} // namespace orvalis
