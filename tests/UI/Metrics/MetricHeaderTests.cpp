/*
 * Tests for MetricHeader::make, which turns one system snapshot, the day's totals, optional
 * sensors and peripheral batteries into the tiles, top app and card data that head each metric
 * page. A shared busy() snapshot and fixed Totals feed a table of expected tiles per metric. Later
 * tests empty the snapshot to check dashes and dropped tiles, the battery temperature fallback,
 * how cores are split into kinds, and the memory, disk, core and device cards. PrintTo makes gtest
 * print a failing tile as its four fields.
 */
#include "app/Core/Values/CpuCores.h"
#include "app/UI/Metrics/MetricHeader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvalis {
namespace {

using Style::NamedColor;
using Tile = MetricHeader::Tile;

} // namespace

// Readable failures: a tile as "label | value | detail | tint".
void PrintTo(const MetricHeader::Tile& tile, std::ostream* out)
{
    *out << tile.label.toStdString() << " | " << tile.value.toStdString() << " | "
         << tile.detail.value_or(QStringLiteral("(none)")).toStdString() << " | "
         << (tile.tint ? int(*tile.tint) : -1);
}

namespace {

// Memory figures are given in binary units but shown as "GB": 16 GiB reads "16.0 GB" and 740 << 20
// reads "740 MB".
constexpr quint64 GiB = 1ull << 30;
// An empty tint, the one expected on tiles drawn in the page's plain text colour.
const std::optional<NamedColor> primary;

// One app with a single process (pid 10). Only an id starting with '/' becomes the bundle path,
// which is how "/apps/editor.desktop" reaches topApp->bundlePath below.
AppUsage app(const QString& id, const QString& name, double cpu, quint64 memory = 0)
{
    ProcessUsage p;
    p.pid = 10;
    p.cpu = cpu;
    p.memory = memory;
    return AppUsage{id, name, id.startsWith(u'/') ? std::optional(id) : std::nullopt, std::nullopt, {p}};
}

SystemSnapshot busy()
{
    // A fixed time, so each call builds the same snapshot.
    SystemSnapshot s = SystemSnapshot::empty(Date::fromSecondsSince1970(1'800'000'000));
    // The two 2s become "2P 2E" in the load tile's detail, and 3.214 shows as "3.21".
    s.cpu = {37.4, 30.1, 7.3, {50, 1, 99.6, 20}, 2, 2, 3.214};
    // The expected "9.00 GB" in use matches 6 + 2 + 1 GiB, and "Free 7.00 GB" matches 16 − 9.
    s.memory = {16 * GiB, 6 * GiB, 2 * GiB, 1 * GiB, 3 * GiB, 4 * GiB, 512ull << 20, MemoryStats::Pressure::warning};
    // Disk rates and sizes use decimal units: 2'400'000 B/s reads "2.4 MB/s". The second number of
    // each volume is its free space: 182 of 500 GB for root.
    s.disk = {2'400'000, 600'000,
              {{"root", "/", 500'000'000'000, 182'000'000'000}, {"data", "/data", 1'000'000'000'000, 50'000'000'000}}};
    s.network.inRate = 1'250'000;
    s.network.outRate = 84'000;
    s.network.interface = QStringLiteral("Wi-Fi");
    s.gpu = {QStringLiteral("Radeon 780M"), 12, 740ull << 20, true, true};
    // Health 79.9 reads "80%" and 9.96 W reads "10.0 W". The battery temperature is left at 0, so
    // the header falls back to the "BAT0 Battery" sensor.
    s.battery = {true, 19, true, true, 412, 79.9, 0, std::nullopt, 9.96, true};
    // macOS has the largest figures but is the system's own entry. Editor and node tie at 80 %
    // CPU, and node leads on memory with 4 GiB against 3.
    s.apps = {app("macOS", "macOS", 400, 9 * GiB), app("/apps/editor.desktop", "Editor", 80, 3 * GiB),
              app("proc:node", "node", 80, 4 * GiB)};
    return s;
}

// Decimal bytes: 3e9 reads "3.00 GB" and 9e10 "90.0 GB". 21.6 rounds to "Average today 22%".
const Totals totals{21.6, 3'000'000'000, 1'500'000'000, 20'000'000'000, 90'000'000'000};

TEST(MetricHeader, TilesOfEveryMetric)
{
    // Sets a process-wide core count that this test leaves in place. It gives "4 cores" and the
    // top app's 20 %.
    setCpuCoresForTesting(4);
    SensorsSnapshot sensors;
    // 61.9 shows as "61°" and the sensor's 33.7 as "33°": temperatures are cut to whole degrees,
    // not rounded.
    sensors.gpuCelsius = 61.9;
    sensors.temperatures = {{"CPU package", 70}, {"BAT0 Battery", 33.7}};
    const QList<PeripheralBattery> devices{{"Mouse", 15, PeripheralBattery::Kind::mouse}};

    struct Case {
        Metric metric;
        QList<Tile> tiles;
    };
    const QList<Case> cases{
        {Metric::cpu,
         {{"Now", "37%", "Average today 22%", NamedColor::blue},
          {"Your apps", "30%", std::nullopt, primary},
          {"System", "7%", std::nullopt, primary},
          {"Load", "3.21", "4 cores \u00b7 2P 2E", primary}}},
        {Metric::memory,
         {{"In use of 16.0 GB", "9.00 GB", "Warning", NamedColor::orange},
          {"Free", "7.00 GB", "incl. 3.00 GB cached", primary},
          {"Swap", "512 MB", std::nullopt, primary}}},
        {Metric::disk,
         {{"Reading", "2.4 MB/s", std::nullopt, NamedColor::orange},
          {"Writing", "600 kB/s", std::nullopt, NamedColor::orange},
          {"Written today", "3.00 GB", std::nullopt, primary}}},
        {Metric::network,
         {{"Downloading", "1.2 MB/s", std::nullopt, NamedColor::teal},
          {"Uploading", "84 kB/s", std::nullopt, NamedColor::teal},
          {"Today", "1.50 GB", "Last 7 days 20.0 GB", primary},
          {"Last 30 days", "90.0 GB", "Wi-Fi", primary}}},
        {Metric::gpu,
         {{"Radeon 780M", "12%", std::nullopt, NamedColor::pink},
          {"GPU memory", "740 MB", std::nullopt, primary},
          {"Temperature", "61\u00b0", std::nullopt, primary}}},
        {Metric::energy,
         {{"Charging", "19%", std::nullopt, NamedColor::red},
          {"Battery health", "80%", "412 cycles", NamedColor::orange},
          {"Battery temperature", "33\u00b0", std::nullopt, primary},
          {"Power draw", "10.0 W", "whole computer", primary}}},
    };
    for (const Case& c : cases) {
        // Each call builds a fresh busy() snapshot, so no case can see another's changes.
        const MetricHeader header = MetricHeader::make(c.metric, busy(), totals, sensors, devices);
        EXPECT_EQ(header.tiles, c.tiles) << rawValue(c.metric).toStdString();
        // The apps' figures summed beforehand give the same header.
        const QList<double> appFigures = figures(busy().apps, c.metric);
        EXPECT_EQ(MetricHeader::make(c.metric, busy(), totals, sensors, devices, &appFigures), header);
        // The top app is never the system's own entry; on equal figures the first one stays.
        if (c.metric != Metric::gpu && c.metric != Metric::energy) {
            ASSERT_TRUE(header.topApp);
            EXPECT_EQ(header.topApp->name, c.metric == Metric::memory ? QStringLiteral("node") : QStringLiteral("Editor"));
        } else {
            // GPU and energy headers carry no top app at all, not even a dashed one.
            EXPECT_FALSE(header.topApp);
        }
    }
    const MetricHeader cpu = MetricHeader::make(Metric::cpu, busy(), totals, sensors, devices);
    // The processor figure is the app's share of the whole machine (80 % of one core of four).
    EXPECT_EQ(cpu.topApp->figure, QStringLiteral("20%"));
    // Editor wins the tie, and its '/'-prefixed id came through as the bundle path.
    EXPECT_EQ(cpu.topApp->bundlePath, QStringLiteral("/apps/editor.desktop"));
}

TEST(MetricHeader, MissingDataRemovesItsTiles)
{
    // Everything empty except a measured 10 W draw, which shows as "10 W", without the ".0" that
    // 9.96 got above.
    SystemSnapshot s = SystemSnapshot::empty(Date::fromSecondsSince1970(0));
    s.battery.systemPower = 10;
    s.battery.powerMeasured = true;
    s.apps = {app("macOS", "macOS", 50)};
    const MetricHeader energy = MetricHeader::make(Metric::energy, s, {}, std::nullopt, {});
    EXPECT_EQ(energy.tiles, (QList<Tile>{{"Battery", "No battery", std::nullopt, std::nullopt},
                                         {"Power draw", "10 W", "whole computer", primary}}));
    // Without a battery or devices, the energy page has no card.
    EXPECT_EQ(energy.card, MetricHeader::Card::none);
    // An empty SensorsSnapshot has no GPU temperature, so only two GPU tiles remain.
    EXPECT_EQ(MetricHeader::make(Metric::gpu, s, {}, SensorsSnapshot{}, {}).tiles.size(), 2);

    const MetricHeader cpu = MetricHeader::make(Metric::cpu, s, {}, std::nullopt, {});
    // The only app is the system's own, so the top app is there but holds em dashes. Unknown
    // figures use an en dash instead.
    EXPECT_EQ(cpu.topApp, (MetricHeader::TopApp{std::nullopt, QString(), "\u2014", "\u2014"}));
    EXPECT_TRUE(cpu.cores.isEmpty());
    // Nothing of today stored yet: the day's figures are unknown, not 0.
    EXPECT_EQ(cpu.tiles[0].detail, QStringLiteral("Average today \u2013"));
    EXPECT_EQ(MetricHeader::make(Metric::disk, s, {}, std::nullopt, {}).tiles[2].value, QStringLiteral("\u2013"));

    // Readings that are not numbers show a dash, never a made-up figure.
    s.battery.systemPower = std::numeric_limits<double>::infinity();
    // 125 minutes left reads "2h 5m remaining". The NaN health, NaN temperature and infinite draw
    // each turn their tile's value into a dash.
    s.battery = {true, 80, false, false, 3, std::nan(""), std::nan(""), 125, s.battery.systemPower, true};
    SensorsSnapshot sensors;
    // The sensor named "battery" matches the fallback, but its NaN value still gives a dash.
    sensors.temperatures = {{"battery", std::numeric_limits<double>::quiet_NaN()}};
    const MetricHeader odd = MetricHeader::make(Metric::energy, s, {}, sensors, {});
    ASSERT_EQ(odd.tiles.size(), 4);
    EXPECT_EQ(odd.tiles[0], (Tile{"On battery", "80%", "2h 5m remaining", NamedColor::green}));
    EXPECT_EQ(odd.tiles[1].value, QStringLiteral("\u2013"));
    EXPECT_EQ(odd.tiles[2].value, QStringLiteral("\u2013"));
    EXPECT_EQ(odd.tiles[3].value, QStringLiteral("\u2013"));
}

// A reading without a source shows "–"; a measured zero shows 0.
TEST(MetricHeader, AbsentSourcesShowADashAndMeasuredZerosShowZero)
{
    struct Case {
        const char* name;
        Metric metric;
        bool measured;
        QStringList titles;
        QStringList values;
    };
    const QString dash = QStringLiteral("\u2013");
    const Case cases[] = {
        {"no accelerator", Metric::gpu, false, {"No GPU found", "GPU memory"}, {dash, dash}},
        {"idle accelerator", Metric::gpu, true, {"GPU", "GPU memory"}, {"0%", "0 B"}},
        {"no power source", Metric::energy, false, {"Battery", "Power draw"}, {"No battery", dash}},
        {"no draw measured", Metric::energy, true, {"Battery", "Power draw"}, {"No battery", "0.0 W"}},
    };
    for (const Case& c : cases) {
        SystemSnapshot s = SystemSnapshot::empty(Date::fromSecondsSince1970(0));
        // The GPU counts as both found and measured, or neither.
        s.gpu.measured = s.gpu.found = c.measured;
        s.battery.powerMeasured = c.measured;
        QStringList titles;
        QStringList values;
        for (const Tile& tile : MetricHeader::make(c.metric, s, {}, std::nullopt, {}).tiles) {
            titles.append(tile.label);
            values.append(tile.value);
        }
        EXPECT_EQ(titles, c.titles) << c.name;
        EXPECT_EQ(values, c.values) << c.name;
    }
}

TEST(MetricHeader, BatteryTemperatureFallsBackToABatterySensor)
{
    BatteryStats battery;
    SensorsSnapshot sensors;
    sensors.temperatures = {{"cpu", 50}, {"Internal Battery", 31}, {"battery 2", 40}};
    // With no reading of its own, the battery takes the first sensor whose name holds "battery",
    // in either case. Here that is 31, not the later 40.
    EXPECT_EQ(MetricHeader::batteryTemperature(battery, sensors), 31);
    battery.temperature = 29.5;
    EXPECT_EQ(MetricHeader::batteryTemperature(battery, sensors), 29.5);
    // A temperature of 0 counts as no reading, so it falls back to the sensors, and here none
    // match.
    battery.temperature = 0;
    sensors.temperatures = {{"cpu", 50}};
    EXPECT_EQ(MetricHeader::batteryTemperature(battery, sensors), std::nullopt);
    EXPECT_EQ(MetricHeader::batteryTemperature(battery, std::nullopt), std::nullopt);
}

// Where the system does not report performance and efficiency cores (both counts 0), the load
// tile gives the count alone and no core is called either kind.
TEST(MetricHeader, CoreKindsOnlyWhereTheSystemReportsThem)
{
    using Kind = MetricHeader::CoreKind;
    struct Case {
        const char* name;
        int performance;
        int efficiency;
        QString detail;
        QList<Kind> kinds;
    };
    const QList<Case> cases{
        {"unknown", 0, 0, "4 cores", {Kind::unknown, Kind::unknown, Kind::unknown, Kind::unknown}},
        {"both", 1, 3, "4 cores \u00b7 1P 3E", {Kind::performance, Kind::efficiency, Kind::efficiency, Kind::efficiency}},
        {"performance only", 4, 0, "4 cores \u00b7 4P 0E",
         {Kind::performance, Kind::performance, Kind::performance, Kind::performance}},
        {"efficiency only", 0, 4, "4 cores \u00b7 0P 4E",
         {Kind::efficiency, Kind::efficiency, Kind::efficiency, Kind::efficiency}},
    };
    for (const Case& c : cases) {
        // busy() gives four cores from the count set by the first test. The kinds are assigned in
        // order: performance cores first, then efficiency.
        SystemSnapshot s = busy();
        s.cpu.perCore = {10, 20, 30, 40};
        s.cpu.performanceCores = c.performance;
        s.cpu.efficiencyCores = c.efficiency;
        const MetricHeader header = MetricHeader::make(Metric::cpu, s, totals, std::nullopt, {});
        EXPECT_EQ(header.tiles.value(3).detail, c.detail) << c.name;
        QList<Kind> kinds;
        for (const MetricHeader::CoreBar& bar : header.cores) kinds.append(bar.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
}

TEST(MetricHeader, Cards)
{
    SystemSnapshot hybrid = busy();
    // Ten cores at 1 % each. Four are performance, and the other six come out efficiency even
    // though busy() reports only 2 efficiency cores.
    hybrid.cpu.perCore = QList<double>(10, 1.0);
    hybrid.cpu.performanceCores = 4;
    const MetricHeader cpu = MetricHeader::make(Metric::cpu, hybrid, {}, std::nullopt, {});
    ASSERT_EQ(cpu.cores.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cpu.cores[i].kind, i < 4 ? MetricHeader::CoreKind::performance : MetricHeader::CoreKind::efficiency)
            << i;
        EXPECT_EQ(cpu.cores[i].height, 2) << i; // 1 % still shows a 2-px bar
    }
    SystemSnapshot plain = busy();
    plain.cpu.perCore = {100, 50};
    plain.cpu.performanceCores = 0;
    // With no performance count, both cores are efficiency, since busy() still has 2 efficiency
    // cores. The heights scale 100 % to 60 px and 50 % to 30 px.
    const MetricHeader flat = MetricHeader::make(Metric::cpu, plain, {}, std::nullopt, {});
    EXPECT_EQ(flat.cores, (QList<MetricHeader::CoreBar>{{100, 60, MetricHeader::CoreKind::efficiency},
                                                        {50, 30, MetricHeader::CoreKind::efficiency}}));

    const MetricHeader memory = MetricHeader::make(Metric::memory, busy(), {}, std::nullopt, {});
    EXPECT_EQ(memory.cardTitle, QStringLiteral("Memory by type"));
    // The memory bar's whole is the machine's total memory, not the sum of its segments.
    EXPECT_EQ(memory.segmentTotal, double(16 * GiB));
    ASSERT_EQ(memory.segments.size(), 4);
    EXPECT_EQ(memory.segments[0], (MetricHeader::Segment{"App 6.00 GB", double(6 * GiB), NamedColor::purple, 1}));
    // Cached memory is the fourth segment, grey and drawn at 0.6 opacity.
    EXPECT_EQ(memory.segments[3], (MetricHeader::Segment{"Cached 3.00 GB", double(3 * GiB), NamedColor::gray, 0.6}));

    const MetricHeader disk = MetricHeader::make(Metric::disk, busy(), {}, std::nullopt, {});
    ASSERT_EQ(disk.volumes.size(), 2);
    EXPECT_EQ(disk.volumes[0].freeText, QStringLiteral("182 GB free of 500 GB"));
    EXPECT_EQ(disk.volumes[0].color, NamedColor::orange);
    // The "data" volume has 50 of 1000 GB free, so its bar fraction is 1 − 0.05 = 0.95.
    EXPECT_EQ(disk.volumes[1].color, NamedColor::red); // 5 % free
    EXPECT_DOUBLE_EQ(disk.volumes[1].fraction, 0.95);

    const MetricHeader energy = MetricHeader::make(Metric::energy, busy(), {}, std::nullopt,
                                                   {{"Keys", 20, PeripheralBattery::Kind::keyboard},
                                                    {"Buds", 5, PeripheralBattery::Kind::headphones}});
    EXPECT_EQ(energy.cardTitle, QStringLiteral("Devices"));
    // Each device's fraction is its percent over 100. 20 % is green and 5 % is red, and the icon
    // name comes from the kind.
    EXPECT_EQ(energy.devices, (QList<MetricHeader::Device>{{"keyboard", "Keys", 0.2, NamedColor::green, "20%"},
                                                          {"airpodspro", "Buds", 0.05, NamedColor::red, "5%"}}));
}

} // namespace
} // namespace orvalis
