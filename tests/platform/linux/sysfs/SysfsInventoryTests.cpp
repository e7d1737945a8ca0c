/*
 * Checks how the sysfs inventories sort what they find under a root folder: PowerSupplyInventory
 * splits power_supply entries into machine batteries, adapters and peripherals, and
 * ThermalZoneInventory lists thermal zones by number with their type. Fixture trees and
 * ScratchTree folders serve as the sysfs root. Each case passes its root to an inventory's
 * constructor and compares the lists that list() returns. The listing tests call list() several
 * times on one inventory and change the tree in between, so each call must read the folders
 * afresh.
 */
#include "platform/linux/sysfs/PowerSupplyInventory.h"
#include "platform/linux/sysfs/ThermalZoneInventory.h"
#include "tests/support/FixtureTree.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Reduces supplies to their names in list order, so a mismatch shows both which supply landed in
// the wrong group and what order the inventory gave.
QStringList names(const QList<PowerSupply>& supplies)
{
    QStringList result;
    for (const PowerSupply& supply : supplies) result.append(supply.name);
    return result;
}

// Keeps only supplies whose online flag is set; for adapters these are the names that
// anyAdapterOnline is checked against below.
QStringList onlineNames(const QList<PowerSupply>& supplies)
{
    QStringList result;
    for (const PowerSupply& supply : supplies)
        if (supply.online) result.append(supply.name);
    return result;
}

TEST(PowerSupplyInventory, SortsSuppliesIntoMachineAdaptersAndPeripherals)
{
    // One row per root: the names expected in each group, with online listing the adapters
    // expected to report online, empty when none does.
    const struct {
        QString root;
        QStringList machine;
        QStringList adapters;
        QStringList online;
        QStringList peripherals;
    } cases[] = {
        // Battery, unplugged mains and USB-C chargers, and a wireless mouse (scope Device).
        {machineFixture("laptop"),
         {"BAT0"},
         {"AC", "ucsi-source-psy-USBC000:001"},
         {},
         {"hidpp_battery_0"}},
        {machineFixture("desktop"), {}, {"AC"}, {"AC"}, {}},
        // Peripheral batteries are type Battery too; only the scope tells them apart. A
        // peripheral's online file is not the machine's charger.
        {QStringLiteral(ORVALIS_TEST_FIXTURES_ROOT "/power_supply_devices"),
         {"BAT0"},
         {"AC"},
         {"AC"},
         {"hid-00:1a:7d:da:71:13-battery", "hid-keyboard-level", "hidpp_battery_0", "hidpp_battery_1",
          "ps-controller-battery"}},
        {QStringLiteral("/nonexistent"), {}, {}, {}, {}},
    };
    // The root is streamed after each expectation so a failure names its fixture; the /nonexistent
    // row requires a missing root to give empty groups rather than fail.
    for (const auto& c : cases) {
        const PowerSupplies supplies = PowerSupplyInventory(c.root).list();
        EXPECT_EQ(names(supplies.machineBatteries), c.machine) << c.root.toStdString();
        EXPECT_EQ(names(supplies.adapters), c.adapters) << c.root.toStdString();
        EXPECT_EQ(onlineNames(supplies.adapters), c.online) << c.root.toStdString();
        // anyAdapterOnline must agree with the online column: desktop's AC is online, so true; the
        // laptop lists none, so false.
        EXPECT_EQ(supplies.anyAdapterOnline(), !c.online.isEmpty()) << c.root.toStdString();
        EXPECT_EQ(names(supplies.peripherals), c.peripherals) << c.root.toStdString();
    }
}

// pad has type USB but scope Device and must land among peripherals, so scope is checked before
// type; ups, of type UPS, must appear in no group at all.
TEST(PowerSupplyInventory, ScopeDecidesBeforeTypeAndUnknownTypesStayOut)
{
    ScratchTree tree;
    tree.write("sys/class/power_supply/BAT1/type", "Battery\n");
    tree.write("sys/class/power_supply/BAT1/scope", "System\n");
    tree.write("sys/class/power_supply/pad/type", "USB\n"); // a pad charging over its cable
    tree.write("sys/class/power_supply/pad/scope", "Device\n");
    tree.write("sys/class/power_supply/pad/online", "1\n");
    tree.write("sys/class/power_supply/ups/type", "UPS\n");
    tree.write("sys/class/power_supply/USB-PD/type", "USB_PD\n");
    tree.write("sys/class/power_supply/USB-PD/online", "1\n");
    // A root given with a trailing slash lists the same folders.
    const PowerSupplies supplies = PowerSupplyInventory(tree.root() + QLatin1Char('/')).list();
    EXPECT_EQ(names(supplies.machineBatteries), QStringList{"BAT1"});
    EXPECT_EQ(names(supplies.adapters), QStringList{"USB-PD"});
    EXPECT_EQ(onlineNames(supplies.adapters), QStringList{"USB-PD"});
    EXPECT_EQ(names(supplies.peripherals), QStringList{"pad"});
    // Asserted first so the index below cannot run past an empty list.
    ASSERT_EQ(supplies.machineBatteries.size(), 1);
    // file() joins the supply's folder and the attribute name; the root's trailing slash must not
    // show up doubled in the result.
    EXPECT_EQ(supplies.machineBatteries[0].file("temp"), tree.root() + "/sys/class/power_supply/BAT1/temp");
}

// One inventory object is listed repeatedly while the tree changes, so it must keep no stale
// result between calls.
TEST(PowerSupplyInventory, EachListingSeesSuppliesAndChargersAsTheyAreNow)
{
    ScratchTree tree;
    tree.write("sys/class/power_supply/BAT0/type", "Battery\n");
    tree.write("sys/class/power_supply/AC/type", "Mains\n");
    tree.write("sys/class/power_supply/AC/online", "0\n");
    tree.makeDirectory("sys/class/power_supply/mouse"); // its attributes not there yet
    const PowerSupplyInventory inventory(tree.root());
    PowerSupplies supplies = inventory.list();
    // First listing: mouse has neither type nor scope yet, so it is in no group, and AC reads 0,
    // so no adapter is online.
    EXPECT_EQ(names(supplies.machineBatteries), QStringList{"BAT0"});
    EXPECT_EQ(onlineNames(supplies.adapters), QStringList{});
    EXPECT_EQ(names(supplies.peripherals), QStringList{});

    tree.write("sys/class/power_supply/AC/online", "1\n");
    tree.write("sys/class/power_supply/mouse/scope", "Device\n");
    tree.write("sys/class/power_supply/mouse/type", "Battery\n");
    tree.write("sys/class/power_supply/USB0/type", "USB\n");
    // Second listing: AC now reads 1, mouse with scope Device becomes a peripheral, and USB0,
    // which has no online file, counts as offline.
    supplies = inventory.list();
    EXPECT_EQ(names(supplies.adapters), (QStringList{"AC", "USB0"}));
    EXPECT_EQ(onlineNames(supplies.adapters), QStringList{"AC"});
    EXPECT_EQ(names(supplies.peripherals), QStringList{"mouse"});

    // A name that goes and comes back as another kind of supply is read again.
    QDir(tree.root() + QStringLiteral("/sys/class/power_supply/BAT0")).removeRecursively();
    // With its folder gone, BAT0 leaves machineBatteries on the very next listing.
    EXPECT_EQ(names(inventory.list().machineBatteries), QStringList{});
    tree.write("sys/class/power_supply/BAT0/type", "Mains\n");
    // BAT0 returns with type Mains and must now be an adapter, so a name alone is no key for a
    // remembered kind; adapters come in name order, AC, BAT0, USB0.
    supplies = inventory.list();
    EXPECT_EQ(names(supplies.machineBatteries), QStringList{});
    EXPECT_EQ(names(supplies.adapters), (QStringList{"AC", "BAT0", "USB0"}));
}

// thermal_zone10 must sort after 2 and 3, so order follows the parsed number, not the folder name
// as text; cooling_device0 and thermal_zoneX, whose suffix is no number, are left out.
TEST(ThermalZoneInventory, ListsZonesInNumberOrderWithTheirTypes)
{
    ScratchTree tree;
    tree.write("sys/class/thermal/thermal_zone10/type", "iwlwifi_1\n");
    tree.write("sys/class/thermal/thermal_zone2/type", "x86_pkg_temp\n");
    tree.makeDirectory("sys/class/thermal/thermal_zone3"); // no type file
    tree.write("sys/class/thermal/cooling_device0/type", "Processor\n");
    tree.write("sys/class/thermal/thermal_zoneX/type", "stray\n");

    // types holds the type as bytes with the trailing newline gone; zone 3, which has no type
    // file, must give an empty value.
    const struct {
        QString root;
        QList<int> numbers;
        QList<QByteArray> types;
    } cases[] = {
        {tree.root(), {2, 3, 10}, {"x86_pkg_temp", "", "iwlwifi_1"}},
        {machineFixture("laptop"), {0, 1}, {"x86_pkg_temp", "acpitz"}},
        {QStringLiteral(ORVALIS_TEST_FIXTURES_ROOT "/hwmon/pkgzone"), {0, 3}, {"acpitz", "x86_pkg_temp"}},
        {QStringLiteral("/nonexistent"), {}, {}},
    };
    for (const auto& c : cases) {
        QList<int> numbers;
        QList<QByteArray> types;
        // For every root in the table, file() must resolve to root, thermal_zoneN and the
        // attribute.
        for (const ThermalZone& zone : ThermalZoneInventory(c.root).list()) {
            numbers.append(zone.number);
            types.append(zone.type);
            EXPECT_EQ(zone.file("temp"), c.root + "/sys/class/thermal/thermal_zone" + QString::number(zone.number) + "/temp");
        }
        EXPECT_EQ(numbers, c.numbers) << c.root.toStdString();
        EXPECT_EQ(types, c.types) << c.root.toStdString();
    }
}

} // namespace
} // namespace orvalis
