#include "app/Sensors/Temperatures/SensorsReader.h"
#include "platform/fake/sensors/FakeHidTemperatureSource.h"
#include "platform/fake/sensors/FakeSmcPort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvalis {
namespace {

using Entry = FakeHidTemperatureSource::Entry;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Floats {
    const char* key;
    double value;
};

struct Machine {
    FakeSmcPort* port = nullptr;
    std::unique_ptr<SensorsReader> reader;
};

// A reader over scripted HID sensors (none when `hid` is empty) and controller keys (no
// controller when `withSmc` is false).
Machine machine(QList<Entry> hid, std::initializer_list<Floats> keys, bool withSmc = true)
{
    Machine m;
    std::unique_ptr<FakeSmcPort> port;
    if (withSmc) {
        port = std::make_unique<FakeSmcPort>();
        for (const auto& [key, value] : keys) {
            char code[5] = {};
            std::copy_n(key, 4, code);
            port->setFloat(code, float(value));
        }
        m.port = port.get();
    }
    m.reader = std::make_unique<SensorsReader>(
        HIDTemperatures::open(hid.isEmpty() ? nullptr : std::make_unique<FakeHidTemperatureSource>(hid)),
        SMC::open(std::move(port)));
    return m;
}

QStringList names(const SensorsSnapshot& snapshot)
{
    QStringList list;
    for (const auto& reading : snapshot.temperatures) list << reading.name;
    return list;
}

bool readKey(const FakeSmcPort& port, const char (&key)[5])
{
    return std::any_of(port.sent.cbegin(), port.sent.cend(),
                       [&](const SmcRecord& r) { return r.key() == FakeSmcPort::code(key); });
}

TEST(SensorsReader, NoSourcesGiveAnEmptySnapshot)
{
    auto m = machine({}, {}, false);
    const auto snapshot = m.reader->read();
    EXPECT_EQ(snapshot.cpuCelsius, std::nullopt);
    EXPECT_EQ(snapshot.gpuCelsius, std::nullopt);
    EXPECT_EQ(snapshot.socCelsius, std::nullopt);
    EXPECT_TRUE(snapshot.fans.isEmpty());
    EXPECT_TRUE(snapshot.temperatures.isEmpty());
}

TEST(SensorsReader, HidReadingsSkipTheControllerTemperaturesButNotItsFans)
{
    auto m = machine({{QStringLiteral("PMU tdie1"), 60}}, {{"TC0D", 70}, {"FNum", 1}, {"F0Ac", 1500}});
    const auto snapshot = m.reader->read();
    EXPECT_EQ(names(snapshot), QStringList{"PMU tdie1"});
    EXPECT_FALSE(readKey(*m.port, "TC0D"));
    ASSERT_EQ(snapshot.fans.size(), 1);
    EXPECT_EQ(snapshot.fans[0].rpm, 1500);
}

TEST(SensorsReader, HidWithoutAPlausibleReadingFallsBackToTheController)
{
    auto m = machine({{QStringLiteral("PMU tdie1"), 0}}, {{"TC0D", 70}});
    const auto snapshot = m.reader->read();
    EXPECT_EQ(names(snapshot), QStringList{"CPU Die"});
    EXPECT_EQ(snapshot.cpuCelsius, 70);
}

TEST(SensorsReader, HidProcessorAndGraphicsFigures)
{
    struct Case {
        const char* what;
        QList<Entry> sensors;
        std::optional<double> cpu, gpu;
    };
    const Case cases[] = {
        {"cluster sensors",
         {{"pACC MTR Temp Sensor0", 50}, {"eACC MTR Temp Sensor1", 40}, {"PMU tdie1", 90}, {"GPU MTR Temp Sensor1", 44},
          {"GPU MTR Temp Sensor4", 48}},
         45, 46},
        {"die sensors only", {{"PMU tdie1", 60}, {"PMU tdie2", 70}}, 65, std::nullopt},
        {"neither", {{"NAND CH0 temp", 35}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Controller keys that would give other figures, were they read.
        auto m = machine(c.sensors, {{"TC0D", 99}, {"TG0D", 99}});
        const auto snapshot = m.reader->read();
        EXPECT_EQ(snapshot.cpuCelsius, c.cpu);
        EXPECT_EQ(snapshot.gpuCelsius, c.gpu);
    }
}

TEST(SensorsReader, ControllerProcessorAndGraphicsFigures)
{
    struct Case {
        const char* what;
        std::initializer_list<Floats> keys;
        std::optional<double> cpu, gpu;
    };
    const Case cases[] = {
        {"die first", {{"TC0D", 60}, {"TC0P", 50}, {"TG0D", 55}, {"TG0P", 45}}, 60, 55},
        {"proximity next", {{"TC0P", 50}, {"TG0P", 45}, {"TC1C", 80}}, 50, 45},
        {"average of the CPU sensors", {{"TC1C", 40}, {"TC2C", 44}, {"TB0T", 30}}, 42, std::nullopt},
        {"nothing of the processor", {{"TB0T", 30}}, std::nullopt, std::nullopt},
        // A die reading outside the range is dropped, so the next rule decides.
        {"implausible die", {{"TC0D", 151}, {"TC0P", 50}, {"TG0D", 0}}, 50, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = machine({}, c.keys);
        const auto snapshot = m.reader->read();
        EXPECT_EQ(snapshot.cpuCelsius, c.cpu);
        EXPECT_EQ(snapshot.gpuCelsius, c.gpu);
    }
}

TEST(SensorsReader, KeepsReadingsInRangeAndReportsTheHottestAsTheOverallFigure)
{
    auto m = machine({}, {{"TA0P", 0}, {"Tm0P", 151}, {"TB0T", 150}, {"TPCD", 20}, {"TG0D", nan}});
    const auto snapshot = m.reader->read();
    const QList<TemperatureReading> expected{{"Battery", 150}, {"Platform Controller Hub", 20}};
    EXPECT_EQ(snapshot.temperatures, expected);
    EXPECT_EQ(snapshot.socCelsius, 150);
}

TEST(SensorsReader, ListsNamesInNaturalOrderRegardlessOfCase)
{
    auto m = machine({{"CPU Core 10", 50}, {"cpu core 2", 51}, {"CPU Core 1", 52}, {"Battery", 30}}, {});
    EXPECT_EQ(names(m.reader->read()), (QStringList{"Battery", "CPU Core 1", "cpu core 2", "CPU Core 10"}));
}

TEST(SensorsReader, NamesFansByHowManyThereAre)
{
    struct Case {
        double count;
        QStringList names;
    };
    const QStringList eight{"Left Fan", "Right Fan", "Fan 3", "Fan 4", "Fan 5", "Fan 6", "Fan 7", "Fan 8"};
    const Case cases[] = {
        {1, {"Fan"}},
        {2, {"Left Fan", "Right Fan"}},
        {3, {"Left Fan", "Right Fan", "Fan 3"}},
        {12, eight},
        // Huge or infinite counts are limited before they become integers.
        {1e30, eight},
        {inf, eight},
        {0, {}},
        {-1, {}},
        {nan, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        auto m = machine({}, {{"FNum", c.count}, {"F0Ac", 1000}, {"F1Ac", 1000}, {"F2Ac", 1000}, {"F3Ac", 1000},
                              {"F4Ac", 1000}, {"F5Ac", 1000}, {"F6Ac", 1000}, {"F7Ac", 1000}, {"F8Ac", 1000}});
        QStringList shown;
        for (const auto& fan : m.reader->read().fans) shown << fan.name;
        EXPECT_EQ(shown, c.names);
        EXPECT_FALSE(readKey(*m.port, "F8Ac"));
    }
}

TEST(SensorsReader, FanSpeedsAndLimits)
{
    auto m = machine({}, {
        {"FNum", 4},
        {"F0Ac", -20}, {"F0Mx", 5000},   // stopped, no minimum
        {"F1Ac", nan}, {"F1Mn", 1000},   // speed unreadable: fan left out
        {"F2Ac", 2100.5}, {"F2Mn", nan}, {"F2Mx", inf},
        {"F3Mn", 1000},                  // no speed key at all
    });
    const QList<FanReading> expected{
        {0, "Left Fan", 0, 0, 5000},
        {2, "Fan 3", 2100.5, 0, 0},
    };
    EXPECT_EQ(m.reader->read().fans, expected);
}

TEST(SensorsReader, TheMachineReaderRunsAndReportsPlausibleValues)
{
    const auto snapshot = SensorsReader::system()->read();
    for (const auto& reading : snapshot.temperatures) {
        EXPECT_GT(reading.celsius, 0) << reading.name.toStdString();
        EXPECT_LE(reading.celsius, 150) << reading.name.toStdString();
    }
    EXPECT_LE(snapshot.fans.size(), SensorsReader::maxFans);
    for (const auto& fan : snapshot.fans) EXPECT_GE(fan.rpm, 0);
    EXPECT_EQ(snapshot.socCelsius.has_value(), !snapshot.temperatures.isEmpty());
}

} // namespace
} // namespace orvalis
