#include "tests/Core/Machine/SamplerFixture.h"

namespace orvalis {
namespace {

using namespace BatteryKeys;
using BatterySampling = SamplerFixture;

TEST_F(BatterySampling, ReadsALaptopBattery)
{
    machine.batteryProperties = {PropertyDictionary{
        {batteryData, PropertyDictionary{{designCapacity, 5000}, {nominalChargeCapacity, 4500}}},
        {designCapacity, 9999},
        {cycleCount, 321},
        {isCharging, false},
        {externalConnected, false},
        {temperature, 3055},
        {timeRemaining, 95},
        {voltage, 12000},
        {instantAmperage, -1500},
    }};
    machine.powerSourceDescription = PropertyDictionary{{currentCapacity, 64}};
    const BatteryStats battery = pass().battery;
    EXPECT_TRUE(battery.present);
    EXPECT_EQ(battery.percent, 64);
    EXPECT_FALSE(battery.isCharging);
    EXPECT_FALSE(battery.onAC);
    EXPECT_EQ(battery.cycles, 321);
    EXPECT_DOUBLE_EQ(battery.health, 90);
    EXPECT_DOUBLE_EQ(battery.temperature, 30.55);
    EXPECT_EQ(battery.minutesRemaining, 95);
    EXPECT_DOUBLE_EQ(battery.systemPower, 18); // |12 V × −1.5 A|
    EXPECT_TRUE(battery.powerMeasured);
}

TEST_F(BatterySampling, RemainingMinutesOnlyWithAnEstimateAndOnBattery)
{
    const struct {
        PropertyValue timeRemaining;
        PropertyValue externalConnected;
        std::optional<int> expected;
    } cases[] = {
        {90, false, 90},
        {65534, false, 65534},
        {65535, false, std::nullopt}, // the system's "no estimate yet"
        {0, false, std::nullopt},
        {{}, false, std::nullopt},
        {90, true, std::nullopt},
        {90, {}, std::nullopt}, // an unknown connection counts as on external power
    };
    for (const auto& c : cases) {
        PropertyDictionary properties{{timeRemaining, c.timeRemaining}, {externalConnected, c.externalConnected}};
        machine.batteryProperties = {properties};
        EXPECT_EQ(pass().battery.minutesRemaining, c.expected);
    }
}

TEST_F(BatterySampling, HealthComesFromTheFirstCapacitiesFoundAndStopsAt100)
{
    const struct {
        PropertyDictionary properties;
        double expected;
    } cases[] = {
        {{{batteryData, PropertyDictionary{{designCapacity, 4000}, {nominalChargeCapacity, 4400}}}}, 100},
        {{{designCapacity, 4000}, {nominalChargeCapacity, 3000}}, 75},
        {{{designCapacity, 4000}, {rawMaxCapacity, 2000}}, 50},
        {{{designCapacity, 4000}}, 0},
        {{{designCapacity, 0}, {nominalChargeCapacity, 3000}}, 0},
    };
    for (const auto& c : cases) {
        machine.batteryProperties = {c.properties};
        EXPECT_DOUBLE_EQ(pass().battery.health, c.expected);
    }
}

TEST_F(BatterySampling, ADesktopDrawsWhatItsAdapterReports)
{
    machine.adapterDetails = PropertyDictionary{{watts, 140}};
    const BatteryStats battery = pass().battery;
    EXPECT_FALSE(battery.present);
    EXPECT_TRUE(battery.onAC);
    EXPECT_EQ(battery.percent, 0);
    EXPECT_FALSE(battery.minutesRemaining);
    EXPECT_DOUBLE_EQ(battery.systemPower, 140);
    EXPECT_TRUE(battery.powerMeasured);

    machine.adapterDetails = {};
    EXPECT_EQ(pass().battery.systemPower, 0);
    EXPECT_FALSE(pass().battery.powerMeasured);
}

TEST_F(BatterySampling, SystemPowerPrefersTelemetry)
{
    const struct {
        const char* name;
        PropertyValue telemetry;
        bool onAC;
        double expected;
    } cases[] = {
        {"input while on AC", PropertyDictionary{{systemPowerIn, 25000}, {systemLoad, 11000}}, true, 25},
        {"input on battery uses the load", PropertyDictionary{{systemPowerIn, 25000}, {systemLoad, 11000}}, false, 11},
        {"zero input uses the load", PropertyDictionary{{systemPowerIn, 0}, {systemLoad, 9000}}, true, 9},
        {"zero load uses volts × amps", PropertyDictionary{{systemLoad, 0}}, false, 6},
        {"no usable load", PropertyDictionary{{systemLoad, "fast"}}, false, 6},
        {"no telemetry", {}, false, 6},
    };
    for (const auto& c : cases) {
        PropertyDictionary properties{{externalConnected, c.onAC}, {voltage, 12000}, {instantAmperage, -500}};
        if (!c.telemetry.isMissing()) properties.insert(powerTelemetryData, c.telemetry);
        machine.batteryProperties = {properties};
        EXPECT_DOUBLE_EQ(pass().battery.systemPower, c.expected) << c.name;
    }
}

TEST_F(BatterySampling, WrongTypedKeysReadAsMissing)
{
    machine.batteryProperties = {PropertyDictionary{
        {batteryInstalled, 1},          // a number, not a boolean: defaults to present
        {batteryData, "not a dictionary"},
        {designCapacity, "5000"},       // text, not a number
        {nominalChargeCapacity, 4000},
        {cycleCount, true},             // a boolean, not a number
        {isCharging, 1},
        {externalConnected, "No"},
        {temperature, PropertyArray{3000}},
        {timeRemaining, 42.5},          // not a whole number
        {voltage, false},
        {instantAmperage, 1500},
    }};
    machine.powerSourceDescription = PropertyDictionary{{currentCapacity, "80"}};
    const BatteryStats battery = pass().battery;
    EXPECT_TRUE(battery.present);
    EXPECT_EQ(battery.health, 0);
    EXPECT_EQ(battery.cycles, 0);
    EXPECT_FALSE(battery.isCharging);
    EXPECT_TRUE(battery.onAC);
    EXPECT_EQ(battery.temperature, 0);
    EXPECT_FALSE(battery.minutesRemaining);
    EXPECT_EQ(battery.percent, 0);
    EXPECT_EQ(battery.systemPower, 0);
    EXPECT_FALSE(battery.powerMeasured); // no voltage to multiply by

    machine.batteryProperties = {PropertyDictionary{{batteryInstalled, false}}};
    machine.powerSourceDescription = {};
    EXPECT_FALSE(pass().battery.present);
}

} // namespace
} // namespace orvalis
