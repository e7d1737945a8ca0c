/*
 * Tests how one sampling pass turns the fake machine's battery and adapter facts into
 * BatteryStats. Health is full-charge capacity over design capacity, capped at 100. Remaining
 * minutes are reported only for an estimate in range while on battery. System power is the size of
 * volts times amperes, and on a machine without a battery it is the adapter's wattage. Each test
 * sets machine.batteryFacts or machine.adapter and then reads pass().battery; facts that are
 * absent or out of range read as zero or false.
 */
#include "tests/Core/Machine/SamplerFixture.h"

namespace orvalis {
namespace {

using BatterySampling = SamplerFixture;

// Health is 4500 / 5000 = 90 %, and power is 12 V × 1.5 A = 18 W. externalPower false means
// neither charging nor on AC.
TEST_F(BatterySampling, ReadsALaptopBattery)
{
    BatteryFacts facts;
    facts.designCapacity = 5000;
    facts.fullChargeCapacity = 4500;
    facts.cycleCount = 321;
    facts.percent = 64;
    facts.externalPower = false;
    facts.celsius = 30.55;
    facts.minutesToEmpty = 95;
    facts.volts = 12;
    facts.amperes = -1.5;
    machine.batteryFacts = {facts};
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

// 65534 is the largest estimate shown, while 65535 and 0 read as no estimate; so do an absent
// estimate and any connection other than a known false.
TEST_F(BatterySampling, RemainingMinutesOnlyWithAnEstimateAndOnBattery)
{
    const struct {
        std::optional<int64_t> minutes;
        std::optional<bool> externalPower;
        std::optional<int> expected;
    } cases[] = {
        {90, false, 90},
        {65534, false, 65534},
        {65535, false, std::nullopt},
        {0, false, std::nullopt},
        {std::nullopt, false, std::nullopt},
        {90, true, std::nullopt},
        {90, std::nullopt, std::nullopt}, // an unknown connection counts as on external power
    };
    for (const auto& c : cases) {
        BatteryFacts facts;
        facts.minutesToEmpty = c.minutes;
        facts.externalPower = c.externalPower;
        machine.batteryFacts = {facts};
        EXPECT_EQ(pass().battery.minutesRemaining, c.expected) << c.minutes.value_or(-1);
    }
}

// 4400 / 4000 would be 110 and is capped at 100; 3000 / 4000 gives 75. A missing full capacity, or
// a missing or zero design capacity, reads as 0 rather than dividing.
TEST_F(BatterySampling, HealthIsFullOverDesignCapacityAndStopsAt100)
{
    const struct {
        std::optional<int64_t> design;
        std::optional<int64_t> full;
        double expected;
    } cases[] = {
        {4000, 4400, 100},
        {4000, 3000, 75},
        {4000, std::nullopt, 0},
        {0, 3000, 0},
        {std::nullopt, 3000, 0},
    };
    for (const auto& c : cases) {
        BatteryFacts facts;
        facts.designCapacity = c.design;
        facts.fullChargeCapacity = c.full;
        machine.batteryFacts = {facts};
        EXPECT_DOUBLE_EQ(pass().battery.health, c.expected) << c.design.value_or(-1) << " " << c.full.value_or(-1);
    }
}

// The sign of the current is ignored, so ±0.5 A at 12 V both give 6 W; without both figures, power
// is 0 and marked unmeasured.
TEST_F(BatterySampling, PowerIsMeasuredOnlyWithVoltsAndAmperes)
{
    const struct {
        std::optional<double> volts;
        std::optional<double> amperes;
        double power;
        bool measured;
    } cases[] = {
        {12, -0.5, 6, true},
        {12, 0.5, 6, true},
        {12, std::nullopt, 0, false},
        {std::nullopt, -0.5, 0, false},
    };
    for (const auto& c : cases) {
        BatteryFacts facts;
        facts.volts = c.volts;
        facts.amperes = c.amperes;
        machine.batteryFacts = {facts};
        const BatteryStats battery = pass().battery;
        EXPECT_DOUBLE_EQ(battery.systemPower, c.power);
        EXPECT_EQ(battery.powerMeasured, c.measured);
    }
}

// With no battery facts but a 140 W adapter, the machine counts as on AC with no battery, and the
// adapter's figure is taken as measured system power.
TEST_F(BatterySampling, ADesktopDrawsWhatItsAdapterReports)
{
    machine.adapter = 140;
    const BatteryStats battery = pass().battery;
    EXPECT_FALSE(battery.present);
    EXPECT_TRUE(battery.onAC);
    EXPECT_EQ(battery.percent, 0);
    EXPECT_FALSE(battery.minutesRemaining);
    EXPECT_DOUBLE_EQ(battery.systemPower, 140);
    EXPECT_TRUE(battery.powerMeasured);

    // Without an adapter, nothing is measured and power reads 0.
    machine.adapter.reset();
    EXPECT_EQ(pass().battery.systemPower, 0);
    EXPECT_FALSE(pass().battery.powerMeasured);
}

TEST_F(BatterySampling, AbsentAndOutOfRangeFactsReadAsDefaults)
{
    BatteryFacts facts;
    // A cycle count of 2^40 is discarded and reads as 0 cycles, while the facts still count as a
    // present battery.
    facts.cycleCount = int64_t(1) << 40; // more than any count shown
    machine.batteryFacts = {facts};
    const BatteryStats battery = pass().battery;
    EXPECT_TRUE(battery.present);
    EXPECT_EQ(battery.health, 0);
    EXPECT_EQ(battery.cycles, 0);
    EXPECT_FALSE(battery.isCharging);
    // externalPower is unset here and is read as on AC.
    EXPECT_TRUE(battery.onAC);
    EXPECT_EQ(battery.temperature, 0);
    EXPECT_FALSE(battery.minutesRemaining);
    EXPECT_EQ(battery.percent, 0);
    EXPECT_EQ(battery.systemPower, 0);
    EXPECT_FALSE(battery.powerMeasured);

    // The same facts with present set to false produce no battery.
    facts.present = false;
    machine.batteryFacts = {facts};
    EXPECT_FALSE(pass().battery.present);
}

} // namespace
} // namespace orvalis
