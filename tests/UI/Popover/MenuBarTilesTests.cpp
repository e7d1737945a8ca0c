/*
 * Tests how a system snapshot, optional sensor readings and an AI usage summary become the
 * popover's eight tiles. It covers their order, pages, colours and sparkline series, and the value
 * and detail text each tile formats from measured, missing or unreadable figures. Most tests are
 * tables of cases run through tileAt against one fixed clock. One test measures the longest
 * ordinary details in the tile font against the width the popover grid leaves each tile. The last
 * checks the AI tile's token count and plan-limit text.
 */
#include "app/UI/Popover/MenuBarTiles.h"
#include "app/UI/Popover/MenuBarTileView.h"
#include "app/UI/Popover/MenuBarView.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace orvalis {
namespace {

// One fixed time for every snapshot and tile, so day starts and reset times come out the same on
// every run.
const Date now = Date::fromSecondsSince1970(1'800'000'000);

// Builds the full tile list with an empty AI summary and returns one tile. Index 2 is disk, 4 GPU,
// 5 energy and 6 temperature, as the first test checks.
MenuBarTile tileAt(const SystemSnapshot& snapshot, const std::optional<SensorsSnapshot>& sensors, int index)
{
    return menuBarTiles(snapshot, sensors, AIUsageSummary{}, now).at(index);
}

TEST(MenuBarTiles, EightTilesInOrderEachOpeningItsPageInItsColour)
{
    SystemSnapshot measured = SystemSnapshot::empty(now);
    // GPU and power are marked measured so those tiles carry a series.
    measured.gpu.measured = true;
    measured.battery.powerMeasured = true;
    const QList<MenuBarTile> tiles = menuBarTiles(measured, std::nullopt, AIUsageSummary{}, now);
    ASSERT_EQ(tiles.size(), 8);
    const SidebarItem pages[] = {SidebarItem::cpu, SidebarItem::memory, SidebarItem::disk, SidebarItem::network,
                                 SidebarItem::gpu, SidebarItem::energy, SidebarItem::sensors, SidebarItem::aiUsage};
    const char* colors[] = {"blue", "purple", "orange", "teal", "pink", "green", "cyan", "purple"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(tiles[i].item, pages[i]) << i;
        EXPECT_EQ(tiles[i].color, QString::fromUtf8(colors[i])) << i;
    }
    EXPECT_EQ(tiles[0].series, Metric::cpu);
    EXPECT_EQ(tiles[4].series, Metric::gpu);
    EXPECT_EQ(tiles[5].series, Metric::energy);
    EXPECT_EQ(tiles[6].series, std::nullopt);
    EXPECT_EQ(tiles[7].series, std::nullopt);
    // Percentage series get a fixed ceiling of 100, while memory and energy get no fixed ceiling.
    EXPECT_EQ(sparklineMaximum(Metric::cpu), 100.0);
    EXPECT_EQ(sparklineMaximum(Metric::gpu), 100.0);
    EXPECT_EQ(sparklineMaximum(Metric::memory), std::nullopt);
    EXPECT_EQ(sparklineMaximum(Metric::energy), std::nullopt);
}

TEST(MenuBarTiles, MachineFigures)
{
    SystemSnapshot snapshot = SystemSnapshot::empty(now);
    snapshot.cpu.total = 42.5;
    snapshot.cpu.load1 = 2.345;
    snapshot.memory.app = 3ull << 30;
    snapshot.memory.wired = 1ull << 30;
    snapshot.memory.compressed = 1ull << 29;
    snapshot.memory.cached = 8ull << 30; // not used memory
    snapshot.memory.pressure = MemoryStats::Pressure::warning;
    snapshot.disk.readRate = 1500;
    snapshot.disk.writeRate = 500;
    snapshot.network.inRate = 12'000'000;
    snapshot.network.outRate = 999;
    snapshot.gpu.utilization = 7;
    snapshot.gpu.memoryInUse = 512ull << 20;
    snapshot.gpu.measured = true;

    const QList<MenuBarTile> tiles = menuBarTiles(snapshot, std::nullopt, AIUsageSummary{}, now);
    EXPECT_EQ(tiles[0].title, "CPU");
    // 42.5 rounds up to 43%, and the load of 2.345 shows with one decimal.
    EXPECT_EQ(tiles[0].value, "43%");
    EXPECT_EQ(tiles[0].detail, "load 2.3");
    // Memory in use counts app, wired and compressed memory: 3 + 1 + 0.5 = 4.5 GiB, shown as 4.50
    // GB. Cached memory is left out.
    EXPECT_EQ(tiles[1].value, "4.50 GB");
    EXPECT_EQ(tiles[1].detail, title(MemoryStats::Pressure::warning));
    // Disk reads and writes are added, 1500 + 500 = 2000 B/s, and shown in decimal units as 2.0
    // kB/s. Network shows 12,000,000 B/s as 12 MB/s, with the upload rate in its detail.
    EXPECT_EQ(tiles[2].value, "2.0 kB/s");
    EXPECT_EQ(tiles[3].value, "12 MB/s");
    EXPECT_EQ(tiles[3].detail, QStringLiteral("\u2191 999 B/s"));
    EXPECT_EQ(tiles[4].value, "7%");
    // GPU memory in use, 512 MiB, reads 512 MB.
    EXPECT_EQ(tiles[4].detail, "512 MB");
}

TEST(MenuBarTiles, DiskDetailNamesTheFirstVolumeOrKeepsItsHeight)
{
    SystemSnapshot snapshot = SystemSnapshot::empty(now);
    // Without volumes the detail is a single space, which keeps the line's height.
    EXPECT_EQ(tileAt(snapshot, std::nullopt, 2).detail, " ");
    snapshot.disk.volumes = {{"root", "/", 500'000'000'000, 120'000'000'000}, {"data", "/data", 1, 1}};
    // Only the first volume is named, by its free space of 120,000,000,000 bytes.
    EXPECT_EQ(tileAt(snapshot, std::nullopt, 2).detail, "120 GB free");
}

TEST(MenuBarTiles, BatteryAndPowerTile)
{
    struct Case {
        const char* name;
        BatteryStats battery;
        const char* title;
        const char* symbol;
        QString value;
        QString detail;
    };
    const QString dot = QStringLiteral(" \u00B7 ");
    // A present battery at 76%, with the given estimate, power source, charging flag, health and
    // measured system power.
    auto battery = [](std::optional<int> minutes, bool onAC, bool charging, double health, double watts) {
        BatteryStats b;
        b.present = true;
        b.percent = 76;
        b.minutesRemaining = minutes;
        b.onAC = onAC;
        b.isCharging = charging;
        b.health = health;
        b.systemPower = watts;
        b.powerMeasured = true;
        return b;
    };
    // A measured power reading with no battery present.
    auto power = [](double watts) {
        BatteryStats b;
        b.systemPower = watts;
        b.powerMeasured = true;
        return b;
    };
    // Below 10 W one decimal is kept, so 9.96 rounds to 10.0 W, while 10 W and above drop it. A
    // remaining time wins over the power source and health, 125 minutes reading 2h 5m. Health 91.7
    // is cut to 91%, and the bolt symbol appears only when isCharging is set.
    const Case cases[] = {
        {"no battery below 10 W", power(9.96), "Power", "bolt.fill", "10.0 W", "whole computer"},
        {"no battery at 10 W", power(10), "Power", "bolt.fill", "10 W", "whole computer"},
        {"no battery, unreadable power", power(std::nan("")), "Power", "bolt.fill", "nan W", "whole computer"},
        {"time left wins over the rest", battery(125, true, true, 91.7, 9.5), "Battery", "battery.100percent.bolt", "76%",
         "2h 5m left" + dot + "9.5 W"},
        {"on mains without an estimate", battery(std::nullopt, true, false, 91.7, 23.4), "Battery", "battery.75percent",
         "76%", "On power" + dot + "23 W"},
        {"on battery without an estimate", battery(std::nullopt, false, false, 91.7, 4), "Battery", "battery.75percent",
         "76%", "health 91%" + dot + "4.0 W"},
        {"charging bolt follows isCharging only", battery(std::nullopt, false, true, 100, 4), "Battery",
         "battery.100percent.bolt", "76%", "health 100%" + dot + "4.0 W"},
        {"unreadable health", battery(std::nullopt, false, false, std::nan(""), 4), "Battery", "battery.75percent", "76%",
         QStringLiteral("health \u2013") + dot + "4.0 W"},
    };
    for (const Case& c : cases) {
        SystemSnapshot snapshot = SystemSnapshot::empty(now);
        snapshot.battery = c.battery;
        const MenuBarTile tile = tileAt(snapshot, std::nullopt, 5);
        EXPECT_EQ(tile.title, c.title) << c.name;
        EXPECT_EQ(tile.symbol, c.symbol) << c.name;
        EXPECT_EQ(tile.value, c.value) << c.name;
        EXPECT_EQ(tile.detail, c.detail) << c.name;
        EXPECT_EQ(tile.item, SidebarItem::energy) << c.name;
    }
}

// A figure without a source reads "–"; a measured zero reads as the zero it is.
TEST(MenuBarTiles, AbsentSourcesShowADashAndMeasuredZerosShowZero)
{
    struct Case {
        const char* name;
        int tile;
        std::function<void(SystemSnapshot&)> set;
        QString value;
        QString detail;
        bool sparkline = false; // stand-in zeros draw no trend
    };
    const QString dash = QStringLiteral("\u2013");
    // A power reading of zero still counts as measured and draws a series. A present battery
    // without a power reading shows its percent but no series. A GPU that was found but has no
    // statistics reads not measured.
    const Case cases[] = {
        {"no power source", 5, [](SystemSnapshot&) {}, dash, "No battery"},
        {"power measured at zero", 5, [](SystemSnapshot& s) { s.battery.powerMeasured = true; }, "0.0 W",
         "whole computer", true},
        {"battery without a power reading", 5,
         [](SystemSnapshot& s) {
             s.battery.present = true;
             s.battery.percent = 80;
             s.battery.onAC = true;
         },
         "80%", "On power"},
        {"no accelerator", 4, [](SystemSnapshot&) {}, dash, "No GPU found"},
        {"an accelerator without statistics", 4, [](SystemSnapshot& s) { s.gpu.found = true; }, dash, "not measured"},
        {"idle accelerator", 4, [](SystemSnapshot& s) { s.gpu.measured = true; }, "0%", "0 B", true},
    };
    for (const Case& c : cases) {
        SystemSnapshot snapshot = SystemSnapshot::empty(now);
        c.set(snapshot);
        const MenuBarTile tile = tileAt(snapshot, std::nullopt, c.tile);
        EXPECT_EQ(tile.value, c.value) << c.name;
        EXPECT_EQ(tile.detail, c.detail) << c.name;
        EXPECT_EQ(tile.series.has_value(), c.sparkline) << c.name;
    }
}

TEST(MenuBarTiles, TemperatureAndFans)
{
    // Wraps an optional processor temperature and one fan for each speed given.
    auto sensors = [](std::optional<double> celsius, QList<double> rpms) {
        SensorsSnapshot s;
        s.cpuCelsius = celsius;
        for (const double rpm : rpms) s.fans.append(FanReading{0, "Fan", rpm, 0, 6000});
        return std::optional<SensorsSnapshot>(s);
    };
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<SensorsSnapshot> sensors;
        QString value;
        QString detail;
    };
    // Temperature and fan speed are cut, not rounded: 47.9 reads 47°, and the fastest fan at
    // 2400.9 reads 2400 rpm. Fans that are all zero or unreadable read fans off, while no sensors
    // or no fans at all read no fan reading. An unreadable temperature reads a dash.
    const Case cases[] = {
        {"no sensors", std::nullopt, QStringLiteral("\u2013"), "no fan reading"},
        {"no processor reading, no fans", sensors(std::nullopt, {}), QStringLiteral("\u2013"), "no fan reading"},
        {"truncated", sensors(47.9, {0, 0}), QStringLiteral("47\u00B0"), "fans off"},
        {"fastest fan", sensors(60, {1200.7, 2400.9}), QStringLiteral("60\u00B0"), "fans 2400 rpm"},
        {"unreadable figures", sensors(std::nan(""), {inf, std::nan("")}), QStringLiteral("\u2013"), "fans off"},
    };
    for (const Case& c : cases) {
        const MenuBarTile tile = tileAt(SystemSnapshot::empty(now), c.sensors, 6);
        EXPECT_EQ(tile.title, "Temperature") << c.name;
        EXPECT_EQ(tile.value, c.value) << c.name;
        EXPECT_EQ(tile.detail, c.detail) << c.name;
    }
}

// The longest details the tiles give in ordinary use show whole in a tile of the popover's grid,
// the sparkline making room where needed.
TEST(MenuBarTiles, DetailsFitTheirTileAtTheTileFont)
{
    // Two tiles share a row, so each gets half of the panel width less its padding on both sides
    // and one grid gap. The tile's own padding on both sides is then taken off.
    const qreal tileWidth = (MenuBarView::panelWidth - 2 * MenuBarView::padding - MenuBarView::gridSpacing) / 2.0;
    const qreal contentWidth = tileWidth - 2 * MenuBarTileView::padding;
    auto withBattery = [](std::optional<int> minutes, bool onAC, double health, double watts) {
        SystemSnapshot s = SystemSnapshot::empty(now);
        s.battery = {true, 100, onAC, onAC, 1000, health, 30, minutes, watts, true};
        return s;
    };
    // Long details in ordinary use: a 599-minute estimate reading 9h 59m, power on mains, health
    // on battery, a busy machine with high load, critical pressure, a large volume and an upload
    // near 1 MB/s, and a snapshot with nothing measured.
    QList<SystemSnapshot> snapshots{
        withBattery(599, false, 100, 9.5), withBattery(std::nullopt, true, 100, 99), withBattery(std::nullopt, false, 100, 9.5),
    };
    SystemSnapshot busy = SystemSnapshot::empty(now);
    busy.cpu.load1 = 123.4;
    busy.memory.pressure = MemoryStats::Pressure::critical;
    busy.disk.volumes = {{"root", "/", 2'000'000'000'000, 999'000'000'000}};
    busy.network.outRate = 999'000;
    busy.gpu = {"GPU", 100, 1000ull << 20, true};
    busy.battery.powerMeasured = true;
    busy.battery.systemPower = 9.5;
    snapshots.append(busy);
    SystemSnapshot bare = SystemSnapshot::empty(now); // nothing measured
    snapshots.append(bare);

    SensorsSnapshot fans;
    fans.cpuCelsius = 99;
    // A 99° temperature and a 12000 rpm fan give a long temperature detail.
    fans.fans.append(FanReading{0, "Fan", 12000, 0, 12000});
    const QFontMetricsF detail(MenuBarTileView::detailFont());
    for (const SystemSnapshot& snapshot : snapshots) {
        for (const MenuBarTile& tile : menuBarTiles(snapshot, fans, AIUsageSummary{}, now)) {
            // Each detail must fit the width left beside its sparkline, and the sparkline must
            // keep at least its minimum width beside that detail.
            EXPECT_LE(detail.horizontalAdvance(tile.detail), MenuBarTileView::detailWidth(tile, contentWidth))
                << tile.title.toStdString() << ": " << tile.detail.toStdString();
            if (tile.series) {
                EXPECT_GE(MenuBarTileView::sparklineWidth(tile.detail, contentWidth),
                          MenuBarTileView::minimumSparklineWidth);
            }
        }
    }
}

TEST(MenuBarTiles, AITileCountsTodayOfEveryAssistantAndTheTightestCodexWindow)
{
    AIUsageSummary empty;
    EXPECT_EQ(aiTile(empty, now).value, "0");
    EXPECT_EQ(aiTile(empty, now).detail, "tokens today");
    EXPECT_EQ(aiTile(empty, now).title, "AI");

    // Today starts at the start of the one-day period that contains now; the row a day earlier
    // falls outside it.
    const Date today = AIUsageSummary::startOfPeriod(1, now);
    AIUsageSummary summary;
    summary.rows = {
        {today.addingSeconds(-86400), AITool::claude, "claude-opus-4-5", "shop", {900'000, 0, 0, 0}, 1.0},
        {today, AITool::claude, "claude-opus-4-5", "shop", {1000, 2000, 3000, 4000}, 0.1},
        {today, AITool::codex, "gpt-5-codex", "Home", {2000, 0, 0, 0}, std::nullopt},
    };
    // The first window resets 100 s after now and the second 1000 s after. At now + 1000 both
    // reset times have been reached, so no limit is shown.
    summary.codexLimits = AICodexLimits{now, "plus", AIPlanLimit{20, 300, now.addingSeconds(100)},
                                        AIPlanLimit{41.6, 10080, now.addingSeconds(1000)}};
    // Only today's rows count, across both tools: 1000 + 2000 + 3000 + 4000 + 2000 = 12,000
    // tokens, shown as 12K. The 900,000 from the day before is ignored. Of the two windows, the
    // one at 41.6% used is shown, rounded to 42%.
    EXPECT_EQ(aiTile(summary, now).value, "12K");
    EXPECT_EQ(aiTile(summary, now).detail, "Codex 42% weekly");

    // Once every window has reset there is no limit to show.
    EXPECT_EQ(aiTile(summary, now.addingSeconds(1000)).detail, "tokens today");
}

} // namespace
} // namespace orvalis
