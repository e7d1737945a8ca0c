/*
 * Exercises sidebarBadge, which turns a snapshot, score, sensors, projects and counts into the
 * short text beside each sidebar row. The Machine fixture holds defaulted inputs and builds a
 * BadgeInputs on each query, so each test sets only the fields it checks. The cases cover an empty
 * report, a first raw sample, live figures, the energy badge's battery-or-power choice, and memory
 * arithmetic at the ends of the unsigned range.
 */
#include "app/UI/Router/SidebarBadge.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

struct Machine {
    SystemSnapshot snapshot;
    int score = 100;
    std::optional<SensorsSnapshot> sensors;
    QList<DevProject> projects;
    qsizetype startupItems = 0;
    qsizetype alerts = 0;
    // Set to false to model the first raw sample, which has no rates yet.
    bool hasRates = true;

    QString badge(SidebarItem item) const
    {
        return sidebarBadge(item, BadgeInputs{snapshot, score, sensors, projects, startupItems, alerts, hasRates});
    }
};

TEST(SidebarBadge, EmptySnapshotAndInitialReport)
{
    const Machine empty;
    struct Case {
        SidebarItem item;
        const char* badge;
    };
    // With every input at its default, a badge is a number (even zero), a dash where the figure
    // has no source (gpu, energy), or an empty string for rows that show nothing.
    for (const auto& [item, badge] : {Case{SidebarItem::overview, "100"}, Case{SidebarItem::cpu, "0%"},
                                      Case{SidebarItem::memory, "0%"}, Case{SidebarItem::disk, "0 B/s"},
                                      Case{SidebarItem::network, "0 B/s"}, Case{SidebarItem::gpu, "\u2013"},
                                      Case{SidebarItem::energy, "\u2013"}, Case{SidebarItem::storage, ""},
                                      Case{SidebarItem::aiUsage, ""}, Case{SidebarItem::devServers, ""},
                                      Case{SidebarItem::sound, ""}, Case{SidebarItem::sensors, ""},
                                      Case{SidebarItem::startup, "0"}, Case{SidebarItem::alerts, ""}}) {
        EXPECT_EQ(empty.badge(item), QString::fromUtf8(badge)) << rawValue(item).toStdString();
    }
}

// The first raw sample has no score, processor share or rates: a dash, not a zero.
TEST(SidebarBadge, FirstRawSampleShowsNoZeros)
{
    Machine first;
    first.hasRates = false;
    // Memory still has a share on this sample: 4e9 of 16e9 bytes gives the 25% checked below.
    first.snapshot.memory.total = 16'000'000'000;
    first.snapshot.memory.app = 4'000'000'000;
    for (SidebarItem item : {SidebarItem::overview, SidebarItem::cpu, SidebarItem::disk, SidebarItem::network})
        EXPECT_EQ(first.badge(item), QStringLiteral("\u2013")) << rawValue(item).toStdString();
    EXPECT_EQ(first.badge(SidebarItem::memory), QStringLiteral("25%"));
}

TEST(SidebarBadge, LiveFigures)
{
    Machine m;
    m.score = 83;
    // The expected figures show that 42.5 rounds to 43%, while 54.9 °C is cut to 54° rather than
    // rounded.
    m.snapshot.cpu.total = 42.5;
    m.snapshot.memory.total = 16'000'000'000;
    // App, wired and compressed memory add up: (6 + 1 + 1) / 16 GB gives the expected 50%.
    m.snapshot.memory.app = 6'000'000'000;
    m.snapshot.memory.wired = 1'000'000'000;
    m.snapshot.memory.compressed = 1'000'000'000;
    m.snapshot.disk.readRate = 1500;
    m.snapshot.disk.writeRate = 500;
    m.snapshot.gpu.utilization = 7;
    m.snapshot.gpu.measured = true;
    m.sensors.emplace();
    m.sensors->cpuCelsius = 54.9;
    // Dev servers are counted across projects: two in web plus one in api gives 3.
    m.projects = {DevProject{"web", {DevServer{}, DevServer{}}}, DevProject{"api", {DevServer{}}}};
    m.startupItems = 4;
    m.alerts = 2;

    EXPECT_EQ(m.badge(SidebarItem::overview), "83");
    EXPECT_EQ(m.badge(SidebarItem::cpu), "43%");
    EXPECT_EQ(m.badge(SidebarItem::memory), "50%");
    EXPECT_EQ(m.badge(SidebarItem::gpu), "7%");
    EXPECT_EQ(m.badge(SidebarItem::devServers), "3");
    EXPECT_EQ(m.badge(SidebarItem::sensors), QString::fromUtf8("54°"));
    EXPECT_EQ(m.badge(SidebarItem::startup), "4");
    EXPECT_EQ(m.badge(SidebarItem::alerts), "2");
    EXPECT_FALSE(m.badge(SidebarItem::disk).isEmpty());

    // A figure without a source shows a dash, not a zero.
    m.snapshot.gpu.measured = false;
    EXPECT_EQ(m.badge(SidebarItem::gpu), QString::fromUtf8("\u2013"));

    // A temperature without a processor reading shows nothing.
    m.sensors->cpuCelsius.reset();
    EXPECT_EQ(m.badge(SidebarItem::sensors), "");
}

TEST(SidebarBadge, EnergyShowsTheBatteryOrElseThePower)
{
    struct Case {
        bool battery;
        int percent;
        double watts;
        const char* badge;
    };
    // Without a battery, the draw shows one decimal below 10 W and whole watts from 10 W up (9.94
    // → 9.9 W, 12.6 → 13 W). With a battery present, the charge percent wins, even at 0%.
    for (const auto& [battery, percent, watts, badge] :
         {Case{false, 0, 7.24, "7.2 W"}, Case{false, 0, 12.6, "13 W"}, Case{false, 0, 9.94, "9.9 W"},
          Case{false, 0, 10, "10 W"}, Case{false, 0, 0, "0.0 W"}, Case{true, 87, 12.6, "87%"}, Case{true, 0, 3, "0%"}}) {
        Machine m;
        m.snapshot.battery.present = battery;
        m.snapshot.battery.percent = percent;
        m.snapshot.battery.systemPower = watts;
        m.snapshot.battery.powerMeasured = true;
        EXPECT_EQ(m.badge(SidebarItem::energy), badge) << watts;
    }
    // No source of the draw: a dash, not "0.0 W".
    Machine unmeasured;
    EXPECT_EQ(unmeasured.badge(SidebarItem::energy), QString::fromUtf8("\u2013"));
}

TEST(SidebarBadge, MemorySharesSumBeforeDividingAndSurviveHugeCounts)
{
    Machine m;
    // A zero total gives 0% instead of dividing by zero.
    m.snapshot.memory.total = 0;
    m.snapshot.memory.app = 5;
    EXPECT_EQ(m.badge(SidebarItem::memory), "0%");
    // Near the top of the unsigned range the sum saturates rather than wrapping to a tiny share.
    m.snapshot.memory.total = UINT64_MAX;
    // Each part is 2^63, so their exact sum is 2^64, one past UINT64_MAX.
    m.snapshot.memory.app = UINT64_MAX / 2 + 1;
    m.snapshot.memory.wired = UINT64_MAX / 2 + 1;
    EXPECT_EQ(m.badge(SidebarItem::memory), "100%");
}

} // namespace
} // namespace orvalis
