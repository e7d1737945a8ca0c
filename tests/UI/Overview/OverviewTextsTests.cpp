/*
 * Checks the overview page's text builders against tables of expected strings. The summary
 * sentence depends on whether a sample exists, how many insights and fixes there are, and an
 * optional "still checking" message. Each metric tile's value, detail, title and target page are
 * built from one snapshot. Action titles, penalty text and severity looks are checked too.
 * busySnapshot supplies one fully filled snapshot that the tile tests use as is or strip down to
 * cover missing parts.
 */
#include "app/UI/Overview/OverviewTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis {
namespace {

TEST(OverviewSummary, FollowsTheSampleTheInsightsAndTheirFixes)
{
    struct Case {
        bool hasSample;
        qsizetype insights;
        qsizetype fixes;
        QString expected;
        // Rows with no fifth field leave this empty, which the expected texts treat as nothing
        // still being checked.
        QString checking = {};
    };
    // When nothing was found but a figure is still being checked, the summary is this message
    // itself, so one value serves as both input and expectation.
    const QString checking = QStringLiteral("The CPU is busy. Checking whether it stays busy\u2026");
    const Case cases[] = {
        // Before the first sample the count does not matter.
        {false, 0, 0, QStringLiteral("Taking a first look at your computer\u2026")},
        {false, 3, 3, QStringLiteral("Taking a first look at your computer\u2026")},
        {true, 0, 0, QStringLiteral("Nothing is slowing your computer down.")},
        {true, 1, 1, QStringLiteral("One thing is holding your computer back. It has a fix below.")},
        // A fix is promised only where a button below carries one out.
        {true, 1, 0, QStringLiteral("One thing is holding your computer back.")},
        {true, 3, 3, QStringLiteral("3 things are holding your computer back. Each one has a fix below.")},
        {true, 3, 0, QStringLiteral("3 things are holding your computer back.")},
        {true, 3, 1, QStringLiteral("3 things are holding your computer back. 1 has a fix below.")},
        {true, 3, 2, QStringLiteral("3 things are holding your computer back. 2 have a fix below.")},
        // A figure still being checked is no all-clear; what was found is still said.
        {true, 0, 0, checking, checking},
        {true, 1, 0, QStringLiteral("One thing is holding your computer back."), checking},
        {false, 0, 0, QStringLiteral("Taking a first look at your computer\u2026"), checking},
    };
    // The inputs are streamed into each failure message so the failing row can be told apart among
    // rows that share an expected text.
    for (const Case& c : cases) {
        EXPECT_EQ(overviewSummary(c.hasSample, c.insights, c.fixes, c.checking), c.expected)
            << c.insights << " " << c.fixes << " " << c.checking.toStdString();
    }
}

SystemSnapshot busySnapshot()
{
    SystemSnapshot s = SystemSnapshot::empty(Date::fromSecondsSince1970(1'700'000'000));
    s.cpu.total = 37.4;
    s.cpu.perCore = {10, 20, 30, 40, 50, 60, 70, 80};
    s.cpu.load1 = 3.21;
    // The memory tile is expected to show app + wired + compressed, 6 + 1 + 1 shifted by 30 bits,
    // as "8.00 GB", against this total shown as "16.0 GB".
    s.memory.total = 16ull << 30;
    s.memory.app = 6ull << 30;
    s.memory.wired = 1ull << 30;
    s.memory.compressed = 1ull << 30;
    s.memory.pressure = MemoryStats::Pressure::warning;
    s.disk.writeRate = 2'500'000;
    // The tile shows the last figure, 182'000'000'000, as "182 GB" free. It reads only this first
    // volume.
    s.disk.volumes = {{QStringLiteral("root"), QStringLiteral("/"), 500'000'000'000, 182'000'000'000}};
    // Rates use decimal units: 1'260'000 shows as "1.3 MB/s" and 84'000 as "84 kB/s".
    s.network.inRate = 1'260'000;
    s.network.outRate = 84'000;
    s.gpu.name = QStringLiteral("Radeon");
    s.gpu.utilization = 12;
    s.gpu.measured = true;
    s.gpu.found = true;
    // Positional fields: 76 shows as "76%", 8.44 as "8.4 W", and a health of 91.7 as "health 91%",
    // cut off rather than rounded.
    s.battery = {true, 76, false, false, 412, 91.7, 31, 125, 8.44, true};
    return s;
}

TEST(OverviewTile, ShowsEachMetricWithItsDetail)
{
    const SystemSnapshot s = busySnapshot();
    struct Case {
        Metric metric;
        QString value;
        QString detail;
        SidebarItem page;
    };
    const Case cases[] = {
        {Metric::cpu, QStringLiteral("37%"), QStringLiteral("8 cores \u00B7 load 3.2"), SidebarItem::cpu},
        {Metric::memory, QStringLiteral("8.00 GB"), QStringLiteral("of 16.0 GB \u00B7 Warning"), SidebarItem::memory},
        {Metric::disk, QStringLiteral("182 GB"), QStringLiteral("free \u00B7 writing 2.5 MB/s"), SidebarItem::disk},
        {Metric::network, QStringLiteral("1.3 MB/s"), QStringLiteral("down \u00B7 84 kB/s up"), SidebarItem::network},
        {Metric::gpu, QStringLiteral("12%"), QStringLiteral("Radeon"), SidebarItem::gpu},
        {Metric::energy, QStringLiteral("76%"), QStringLiteral("8.4 W \u00B7 health 91%"), SidebarItem::energy},
    };
    for (const Case& c : cases) {
        const OverviewTile tile = overviewTile(c.metric, s);
        EXPECT_EQ(tile.value, c.value) << rawValue(c.metric).toStdString();
        EXPECT_EQ(tile.detail, c.detail) << rawValue(c.metric).toStdString();
        EXPECT_EQ(tile.page, c.page) << rawValue(c.metric).toStdString();
    }
    EXPECT_EQ(overviewTile(Metric::energy, s).title, QStringLiteral("Battery"));
}

TEST(OverviewTile, StandsInForAMissingVolumeAndBattery)
{
    SystemSnapshot s = busySnapshot();
    // With no volume the value becomes a dash, while the detail still comes from the write rate.
    s.disk.volumes.clear();
    s.battery = BatteryStats{};
    // With no battery but a measured draw, the energy tile shows the watts as its value and "power
    // draw" as its detail.
    s.battery.powerMeasured = true;
    const OverviewTile disk = overviewTile(Metric::disk, s);
    EXPECT_EQ(disk.value, QStringLiteral("\u2014"));
    EXPECT_EQ(disk.detail, QStringLiteral("free \u00B7 writing 2.5 MB/s"));

    struct Case {
        double watts;
        QString value;
    };
    // Below 10 W with one decimal, even where it rounds up to 10.
    for (const Case& c : {Case{0, QStringLiteral("0.0 W")}, Case{9.96, QStringLiteral("10.0 W")},
                          Case{10, QStringLiteral("10 W")}, Case{38.2, QStringLiteral("38 W")}}) {
        // 9.96 gives "10.0 W": the choice of one decimal is made on the raw value, not on its
        // rounded text.
        s.battery.systemPower = c.watts;
        const OverviewTile energy = overviewTile(Metric::energy, s);
        EXPECT_EQ(energy.value, c.value) << c.watts;
        EXPECT_EQ(energy.detail, QStringLiteral("power draw"));
    }

    // A health that is no number never becomes a figure.
    s.battery = {true, 50, false, false, 0, std::nan(""), 0, std::nullopt, 4, true};
    EXPECT_EQ(overviewTile(Metric::energy, s).detail, QStringLiteral("4.0 W \u00B7 health \u2013%"));

    // Without a source there is no figure to show, not even a zero.
    s.battery.powerMeasured = false;
    EXPECT_EQ(overviewTile(Metric::energy, s).detail, QStringLiteral("\u2013 \u00B7 health \u2013%"));
    s.battery = BatteryStats{};
    EXPECT_EQ(overviewTile(Metric::energy, s).value, QStringLiteral("\u2013"));
    // An unmeasured GPU shows a dash even though a name and utilization are still set.
    s.gpu.measured = false;
    EXPECT_EQ(overviewTile(Metric::gpu, s).value, QStringLiteral("\u2013"));
}

TEST(OverviewInsightLook, ActionsAndSeveritiesHaveTheirTexts)
{
    using Action = Insight::Action;
    EXPECT_EQ(actionTitle(Action::stopIdleServers()), QStringLiteral("Review"));
    EXPECT_EQ(actionTitle(Action::showStartupItems()), QStringLiteral("Review"));
    EXPECT_EQ(actionTitle(Action::freeUpSpace()), QStringLiteral("Free Up Space"));
    EXPECT_EQ(actionTitle(Action::openBatterySettings()), QStringLiteral("Battery Settings"));
    // The title uses the app's display name, not its path, and ends with an ellipsis because
    // quitting asks first.
    EXPECT_EQ(actionTitle(Action::quitApp(QStringLiteral("/a.desktop"), QStringLiteral("Firefox"))),
              QStringLiteral("Quit Firefox\u2026"));
    // The penalty is prefixed with a true minus sign rather than a hyphen.
    EXPECT_EQ(penaltyText(12), QStringLiteral("\u221212"));
    EXPECT_EQ(severityLook(Insight::Severity::critical).color, Style::NamedColor::red);
    EXPECT_EQ(severityLook(Insight::Severity::warning).symbol, QStringLiteral("exclamationmark.triangle.fill"));
}

} // namespace
} // namespace orvalis
