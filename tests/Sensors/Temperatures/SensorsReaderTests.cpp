/*
 * Drives SensorsReader over a fake source that holds a fixed list of sensors and fans. read()
 * returns a snapshot with processor, graphics and hottest-overall figures, the in-range
 * temperature readings under display names, and the fan readings. The cases fix which sensor
 * supplies each figure and which readings count as plausible: 0 and 151 are refused, 150 is kept.
 * They also fix the name order and how fan values are cleaned.
 */
#include "app/Sensors/Temperatures/SensorsReader.h"
#include "platform/fake/sensors/FakeSensorSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvalis {
namespace {

using Kind = TemperatureSensor::Kind;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TemperatureSensor sensor(const char* label, Kind kind, double celsius, const char* device = "chip@0")
{
    const QString deviceName = QLatin1String(device);
    return {deviceName + QLatin1String("/") + QLatin1String(label), deviceName.section(QLatin1Char('@'), 0, 0),
            deviceName, QLatin1String(label), kind, celsius};
}

struct Machine {
    FakeSensorSource* source = nullptr;
    std::unique_ptr<SensorsReader> reader;
};

// The source pointer is kept after ownership passes to the reader, so a test can still reach the
// fake; it stays valid while reader lives.
Machine machine(QList<TemperatureSensor> sensors, QList<Fan> fans = {})
{
    auto owned = std::make_unique<FakeSensorSource>();
    owned->sensors = std::move(sensors);
    owned->fanList = std::move(fans);
    Machine m{owned.get(), nullptr};
    m.reader = std::make_unique<SensorsReader>(std::move(owned));
    return m;
}

QStringList names(const SensorsSnapshot& snapshot)
{
    QStringList list;
    for (const auto& reading : snapshot.temperatures) list << reading.name;
    return list;
}

TEST(SensorsReader, NoSourceOrNoSensorsGiveAnEmptySnapshot)
{
    SensorsReader withoutSource(nullptr);
    // A null source and a source with no sensors must both give the same empty snapshot.
    for (SensorsSnapshot snapshot : {withoutSource.read(), machine({}).reader->read()}) {
        EXPECT_EQ(snapshot.cpuCelsius, std::nullopt);
        EXPECT_EQ(snapshot.gpuCelsius, std::nullopt);
        EXPECT_EQ(snapshot.socCelsius, std::nullopt);
        EXPECT_TRUE(snapshot.fans.isEmpty());
        EXPECT_TRUE(snapshot.temperatures.isEmpty());
    }
}

TEST(SensorsReader, ProcessorAndGraphicsFigures)
{
    struct Case {
        const char* what;
        QList<TemperatureSensor> sensors;
        std::optional<double> cpu, gpu;
    };
    // The first package wins, even against a hotter second package or core, and the first graphics
    // sensor wins over a hotter one. Without a package, the cores are averaged, (40 + 44) / 2 =
    // 42, ignoring Tccd1. With only other processor sensors, those are averaged too, (50 + 60) / 2
    // = 55.
    const Case cases[] = {
        {"the first package and the first graphics sensor",
         {sensor("Core 0", Kind::cpuCore, 80), sensor("Package id 0", Kind::cpuPackage, 60),
          sensor("Package id 1", Kind::cpuPackage, 70), sensor("edge", Kind::gpu, 55), sensor("mem", Kind::gpu, 70)},
         60, 55},
        {"average of the cores without a package",
         {sensor("Core 0", Kind::cpuCore, 40), sensor("Core 1", Kind::cpuCore, 44), sensor("Tccd1", Kind::cpu, 90)},
         42, std::nullopt},
        {"other processor sensors last", {sensor("Tccd1", Kind::cpu, 50), sensor("Tccd2", Kind::cpu, 60)}, 55,
         std::nullopt},
        {"nothing of the processor", {sensor("Composite", Kind::drive, 30)}, std::nullopt, std::nullopt},
        // A package reading outside the range is dropped, so the next rule decides.
        {"implausible package",
         {sensor("Package id 0", Kind::cpuPackage, 151), sensor("Core 0", Kind::cpuCore, 50),
          sensor("edge", Kind::gpu, 0), sensor("junction", Kind::gpu, 66)},
         50, 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto snapshot = machine(c.sensors).reader->read();
        EXPECT_EQ(snapshot.cpuCelsius, c.cpu);
        EXPECT_EQ(snapshot.gpuCelsius, c.gpu);
    }
}

TEST(SensorsReader, KeepsReadingsInRangeAndReportsTheHottestAsTheOverallFigure)
{
    // Readings of 0, 151, NaN and infinity are dropped. The battery at 150 stays and is also the
    // hottest, so it becomes socCelsius.
    const auto snapshot = machine({sensor("a", Kind::board, 0, "m@1"), sensor("b", Kind::board, 151, "m@1"),
                                   sensor("c", Kind::board, nan, "m@1"), sensor("d", Kind::board, inf, "m@1"),
                                   sensor("", Kind::battery, 150, "BAT0@p"), sensor("", Kind::drive, 20, "nvme@0")})
                              .reader->read();
    const QList<TemperatureReading> expected{{"Battery", 150}, {"Drive", 20}};
    EXPECT_EQ(snapshot.temperatures, expected);
    EXPECT_EQ(snapshot.socCelsius, 150);
}

TEST(SensorsReader, ListsNamesInNaturalOrderRegardlessOfCase)
{
    QList<TemperatureSensor> sensors;
    // Twelve unlabelled cores make CPU Core 1 to 12, enough to show that 10 sorts after 9 rather
    // than after 1.
    for (int core = 0; core < 12; ++core) sensors << sensor("", Kind::cpuCore, 50);
    sensors << sensor("alpha", Kind::other, 40, "zeta@0") << sensor("Beta", Kind::other, 40, "zeta@0")
            << sensor("", Kind::other, 40, "acme@0");
    const QStringList listed = names(machine(sensors).reader->read());
    ASSERT_EQ(listed.size(), 15);
    // acme sorts before CPU despite its lowercase first letter, so case is ignored.
    EXPECT_EQ(listed.mid(0, 4), (QStringList{"acme", "CPU Core 1", "CPU Core 2", "CPU Core 3"}));
    EXPECT_EQ(listed.mid(10), (QStringList{"CPU Core 10", "CPU Core 11", "CPU Core 12", "zeta Alpha", "zeta Beta"}));
}

TEST(SensorsReader, FanSpeedsAndLimits)
{
    const QList<Fan> fans{
        {"f0", "nct@0", "", -20, std::nullopt, 5000}, // stopped, no minimum
        {"f1", "nct@0", "", nan, 1000, 5000},         // speed unreadable: left out
        {"f2", "nct@0", "", 2100.5, nan, inf},
    };
    // A negative speed becomes 0, and an absent, NaN or infinite limit becomes 0. The first number
    // is the fan's position in the source list, and names follow that position, so dropping f1
    // leaves Fan 1 and Fan 3.
    const QList<FanReading> expected{{0, "Fan 1", 0, 0, 5000}, {2, "Fan 3", 2100.5, 0, 0}};
    EXPECT_EQ(machine({}, fans).reader->read().fans, expected);
}

} // namespace
} // namespace orvalis
