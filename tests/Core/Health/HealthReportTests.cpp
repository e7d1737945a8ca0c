/*
 * Checks HealthReport::make by starting from a calm machine in Inputs, changing one or a few
 * readings, and comparing the report's insight titles, details, actions, severities and score.
 * reportFor gives every report the same setup: a fake clock at the snapshot's instant (also kNow),
 * a thermal source that returns Inputs.thermal, and a leftover counter that knows only
 * /usr/bin/present and searches /usr/bin. The helpers app, server, battery and startupItem build
 * inputs whose derived numbers the expectations depend on. Tests that change the core count with
 * setCpuCoresForTesting set it to 0 once the report is made.
 */
#include "app/Core/Health/HealthReport.h"

#include "app/Core/Values/CpuCores.h"
#include "app/Core/Values/L10n.h"
#include "platform/fake/FakeClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <functional>
#include <limits>

namespace orvalis {
namespace {

using Severity = Insight::Severity;
using Action = Insight::Action;

// Thermal source whose answer is its public state field; reportFor copies Inputs.thermal into it,
// so each test picks the thermal rule's input directly.
class FixedThermalState final : public ThermalStateSource {
public:
    ThermalState state = ThermalState::nominal;
    ThermalState thermalState() const override { return state; }
};

// The id is the bundle path, or "proc:" plus the name when there is none, so every app gets an id
// either way.
AppUsage app(const QString& name, std::optional<QString> bundlePath, quint64 memory, double cpu)
{
    AppUsage usage;
    usage.id = bundlePath.value_or(QStringLiteral("proc:") + name);
    usage.name = name;
    usage.bundlePath = std::move(bundlePath);
    // Split over two processes so the report has to add them up.
    ProcessUsage first;
    first.memory = memory / 2;
    first.cpu = cpu / 2;
    ProcessUsage second;
    // The second half takes what the first leaves, so integer halving loses no byte: 100'000'001
    // splits into 50'000'000 and 50'000'001, and the report's sum equals memory exactly.
    second.memory = memory - first.memory;
    second.cpu = cpu - first.cpu;
    usage.processes = {first, second};
    return usage;
}

// Everything a report reads, starting from a calm machine.
struct Inputs {
    // The baseline stays under the limits the tests probe: 1 GB of swap against the 4e9-byte line,
    // and 500 GB free of 1 TB, which is 50 % against the 20 % warning line.
    SystemSnapshot snapshot = [] {
        SystemSnapshot calm = SystemSnapshot::empty(Date::fromSecondsSince1970(1'700'000'000));
        calm.memory.swapUsed = 1'000'000'000;
        calm.disk.volumes = {VolumeInfo{QStringLiteral("Root"), QStringLiteral("/"), 1'000'000'000'000,
                                        500'000'000'000}};
        return calm;
    }();
    std::optional<SensorsSnapshot> sensors;
    std::optional<double> cpuAverage = 12;
    QList<DevProject> projects;
    QList<StartupItem> startup;
    ThermalState thermal = ThermalState::nominal;
    double uptime = 3 * 86'400;
};

HealthReport reportFor(const Inputs& in)
{
    // The clock stands at the snapshot's instant, which is also kNow, so a server built with a
    // given quietSeconds has been quiet exactly that long when the report is made.
    FakeClock clock(Date::fromSecondsSince1970(1'700'000'000));
    clock.setUptime(in.uptime);
    FixedThermalState thermal;
    thermal.state = in.thermal;
    // Only /usr/bin/present exists, so an absolute program elsewhere such as /opt/gone0, or a bare
    // name such as gone-0 that is not under /usr/bin, counts as a leftover.
    const QSet<QString> existing{QStringLiteral("/usr/bin/present")};
    const HealthReport::Machine machine{clock, thermal, [existing](const QList<StartupItem>& items) {
                                            return StartupLeftover::leftoverCount(
                                                items, [existing](const QString& path) { return existing.contains(path); },
                                                {QStringLiteral("/usr/bin")});
                                        }};
    return HealthReport::make(in.snapshot, in.sensors, in.cpuAverage, in.projects, in.startup, machine);
}

// Titles in report order, so a list comparison checks both which rules fired and their order.
QStringList titles(const HealthReport& report)
{
    QStringList result;
    for (const Insight& insight : report.insights) result << insight.title;
    return result;
}

const Date kNow = Date::fromSecondsSince1970(1'700'000'000);

// lastActive lies quietSeconds before kNow; idleness starts strictly after 1800 s, so 1800 stays
// active and 1801 is idle.
DevServer server(int32_t pid, double quietSeconds, quint64 memory, QList<int> ports)
{
    DevServer s;
    s.pid = pid;
    s.memory = memory;
    s.ports = std::move(ports);
    s.lastActive = kNow.addingSeconds(-quietSeconds);
    return s;
}

// A present battery; the report reads a health of 0 as not reported, as RuleThresholds checks.
BatteryStats battery(double health, int cycles)
{
    BatteryStats stats;
    stats.present = true;
    stats.health = health;
    stats.cycles = cycles;
    return stats;
}

// The file path ends with the program text, or "none" without one.
StartupItem startupItem(std::optional<QString> program)
{
    StartupItem item;
    item.filePath = QStringLiteral("/home/u/.config/autostart/") + program.value_or(QStringLiteral("none"));
    item.program = std::move(program);
    return item;
}

// Each input sits just inside its limit: Editor's 3 GB raises nothing while pressure is normal, a
// server quiet exactly 1800 s is not idle, and neither startup entry is a leftover (one exists,
// one has no program).
TEST(HealthReport, CalmMachineScoresFullMarks)
{
    Inputs in;
    in.snapshot.apps = {app(QStringLiteral("Editor"), QStringLiteral("/usr/share/applications/editor.desktop"),
                            3'000'000'000, 40)};
    in.startup = {startupItem(QStringLiteral("/usr/bin/present")), startupItem(std::nullopt)};
    in.projects = {DevProject{QStringLiteral("site"), {server(1, 1800, 1, {3000})}}};
    const HealthReport report = reportFor(in);
    EXPECT_EQ(report.score, 100);
    EXPECT_TRUE(report.insights.isEmpty());
    EXPECT_EQ(report.label(), QStringLiteral("Excellent"));
}

// Lower bounds are inclusive: 90 and up is Excellent, 75 to 89 Good, 50 to 74 Fair, below 50 Needs
// attention.
TEST(HealthReport, LabelsFollowTheScore)
{
    const std::pair<int, const char*> cases[] = {{90, "Excellent"}, {89, "Good"}, {75, "Good"},
                                                 {74, "Fair"},      {50, "Fair"}, {49, "Needs attention"}};
    for (const auto& [score, label] : cases) EXPECT_EQ((HealthReport{score, {}}.label()), QString::fromUtf8(label)) << score;
}

// Three rules fire as criticals; the score of 35 means 65 points off, 20 of them for the disk.
TEST(HealthReport, ThreeCriticalsInRuleOrder)
{
    Inputs in;
    in.snapshot.memory.pressure = MemoryStats::Pressure::critical;
    in.snapshot.apps = {app(QStringLiteral("Small"), QStringLiteral("/apps/small.desktop"), 100'000'000, 0),
                        app(QStringLiteral("Tool"), std::nullopt, 9'000'000'000, 0),
                        app(QStringLiteral("Big"), QStringLiteral("/apps/big.desktop"), 3'221'225'472, 0),
                        app(QStringLiteral("Twin"), QStringLiteral("/apps/twin.desktop"), 3'221'225'472, 0)};
    in.snapshot.memory.app = 12'000'000'000; // Big holds over a quarter of it
    in.snapshot.disk.volumes[0].available = 99'999'999'999; // just under 10 % of 1 TB
    in.thermal = ThermalState::serious;
    in.sensors = SensorsSnapshot{};
    in.sensors->cpuCelsius = 97.8;

    const HealthReport report = reportFor(in);
    EXPECT_EQ(report.score, 35);
    ASSERT_EQ(report.insights.size(), 3);
    const Insight& memory = report.insights[0];
    EXPECT_EQ(memory.severity, Severity::critical);
    EXPECT_EQ(memory.title, QStringLiteral("Memory is exhausted"));
    // The leader needs a bundle path; the earlier of two equal apps wins.
    EXPECT_EQ(memory.detail, L10n::tr("Linux is compressing and swapping heavily, so everything slows down.") +
                                 QStringLiteral(" Big uses 3.00 GB."));
    // 3'221'225'472 bytes is 3 × 1024³, which the detail shows as 3.00 GB; Big's bundle path
    // becomes the quit action.
    EXPECT_EQ(memory.action, Action::quitApp(QStringLiteral("/apps/big.desktop"), QStringLiteral("Big")));
    EXPECT_EQ(report.insights[1].title, QStringLiteral("Root is almost full"));
    EXPECT_EQ(report.insights[1].penalty, 20);
    EXPECT_EQ(report.insights[1].action, Action::freeUpSpace());
    EXPECT_EQ(report.insights[2].title, QStringLiteral("Your computer is throttling"));
    // 97.8 °C is shown as 97°, so the figure is cut off, not rounded.
    EXPECT_EQ(report.insights[2].detail, QStringLiteral("It is too hot to run at full speed, CPU at 97°."));
}

// In the first minutes the history holds too little for a ten-minute average. A busy processor
// then is neither a finding nor an all-clear; an idle one needs no average to be judged.
TEST(HealthReport, ABusyProcessorWithoutAnAverageIsBeingChecked)
{
    // Each case sets the current load, the optional average and the memory pressure, then expects
    // the checking flag, the titles and the score.
    struct Case {
        double cpuNow;
        std::optional<double> average;
        MemoryStats::Pressure pressure;
        bool checking;
        QStringList titles;
        int score;
    };
    const QString busy = QStringLiteral("CPU busy for 10 minutes");
    const QString pressure = QStringLiteral("Memory is under pressure");
    // 80.5 with no average is checking and 80 is not, so the limit is strictly above 80, and NaN
    // never counts as busy; checking costs no points, so only the pressure case drops to 85.
    const Case cases[] = {
        {100, std::nullopt, MemoryStats::Pressure::normal, true, {}, 100},
        {80.5, std::nullopt, MemoryStats::Pressure::normal, true, {}, 100},
        // What is known still counts while the load is checked.
        {100, std::nullopt, MemoryStats::Pressure::warning, true, {pressure}, 85},
        {80, std::nullopt, MemoryStats::Pressure::normal, false, {}, 100},
        {std::nan(""), std::nullopt, MemoryStats::Pressure::normal, false, {}, 100},
        {100, 99.0, MemoryStats::Pressure::normal, false, {busy}, 85},
        {100, 20.0, MemoryStats::Pressure::normal, false, {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cpuNow << " now, average " << c.average.value_or(-1));
        Inputs in;
        in.snapshot.cpu.total = c.cpuNow;
        in.snapshot.memory.pressure = c.pressure;
        in.cpuAverage = c.average;
        const HealthReport report = reportFor(in);
        EXPECT_EQ(report.checking, c.checking);
        EXPECT_EQ(titles(report), c.titles);
        EXPECT_EQ(report.score, c.score);
        // The label and checkingText follow the checking flag alone: "Checking…" and non-empty
        // text exactly when checking, even when pressure has already cost points.
        EXPECT_EQ(report.label() == QStringLiteral("Checking\u2026"), c.checking);
        EXPECT_EQ(report.checkingText().isEmpty(), !c.checking);
    }
}

// One server or port takes "it" and "port", more take "them" and "ports"; an empty port list drops
// the ports clause; memory is summed over servers, and 300 * 1024 * 1024 bytes reads as 300 MB.
TEST(HealthReport, IdleServersAreWordedForOneServerAndOnePort)
{
    const struct {
        QList<DevServer> idle;
        const char* detail;
    } cases[] = {
        {{server(1, 3600, 300 * 1024 * 1024, {8080})}, "Stopping it frees 300 MB and port 8080."},
        {{server(1, 3600, 300 * 1024 * 1024, {3000, 5173})}, "Stopping it frees 300 MB and ports 3000, 5173."},
        {{server(1, 3600, 300 * 1024 * 1024, {})}, "Stopping it frees 300 MB."},
        {{server(1, 3600, 100 * 1024 * 1024, {}), server(2, 3600, 200 * 1024 * 1024, {8080})},
         "Stopping them frees 300 MB and port 8080."},
    };
    for (const auto& c : cases) EXPECT_EQ(HealthReport::idleServersDetail(c.idle), QString::fromUtf8(c.detail));
}

// One rule at a time against the calm machine: the titles it adds, and the score.
TEST(HealthReport, RuleThresholds)
{
    // Each case changes one input of the calm baseline, so the expected score shows that rule's
    // penalty alone.
    struct Case {
        const char* name;
        std::function<void(Inputs&)> change;
        QStringList titles;
        int score;
    };
    // Replaces the volumes with a single Data volume, so the disk rules see only these two sizes.
    const auto volume = [](qint64 total, qint64 available) {
        return [=](Inputs& in) { in.snapshot.disk.volumes = {VolumeInfo{QStringLiteral("Data"), QStringLiteral("/"), total, available}}; };
    };
    // Each server has been quiet for 1801 s, one second past the strict 1800 s limit.
    const auto idle = [](int count) {
        return [count](Inputs& in) {
            DevProject project{QStringLiteral("api"), {}};
            for (int i = 0; i < count; ++i) project.servers.append(server(i + 1, 1801, 1, {}));
            in.projects = {project};
        };
    };
    // Absolute programs under /opt that the fake existence check never finds, so each one is a
    // leftover.
    const auto leftovers = [](int count) {
        return [count](Inputs& in) {
            for (int i = 0; i < count; ++i) in.startup.append(startupItem(QStringLiteral("/opt/gone%1").arg(i)));
        };
    };
    // Worked limits: 4'000'000'001 bytes of swap is about 3.73 × 1024³ and costs 8; exactly 10 %
    // free is only "getting low", so "almost full" needs strictly less; 79.9 shows as 79 % and
    // costs 10; warm costs 3; one idle server costs 2 and five cost 8; three leftovers cost 3 and
    // seven cost 5; 15 days up costs 4.
    const Case cases[] = {
        {"swap of exactly 4e9 bytes", [](Inputs& in) { in.snapshot.memory.swapUsed = 4'000'000'000; }, {}, 100},
        {"swap one byte more", [](Inputs& in) { in.snapshot.memory.swapUsed = 4'000'000'001; },
         {QStringLiteral("3.73 GB of swap in use")}, 92},
        {"average of exactly 80", [](Inputs& in) { in.cpuAverage = 80; }, {}, 100},
        {"average not a number", [](Inputs& in) { in.cpuAverage = std::nan(""); }, {}, 100},
        {"average infinite", [](Inputs& in) { in.cpuAverage = std::numeric_limits<double>::infinity(); }, {}, 100},
        {"10 % free exactly", volume(1000, 100), {QStringLiteral("Disk space is getting low")}, 92},
        {"19.99 % free", volume(10000, 1999), {QStringLiteral("Disk space is getting low")}, 92},
        {"20 % free", volume(1000, 200), {}, 100},
        {"a volume of size 0", volume(0, 0), {}, 100},
        {"no volume", [](Inputs& in) { in.snapshot.disk.volumes.clear(); }, {}, 100},
        {"battery health not reported", [](Inputs& in) { in.snapshot.battery = battery(0, 0); }, {}, 100},
        {"battery health 80", [](Inputs& in) { in.snapshot.battery = battery(80, 0); }, {}, 100},
        {"battery health 79.9", [](Inputs& in) { in.snapshot.battery = battery(79.9, 812); },
         {QStringLiteral("Battery at 79% of original capacity")}, 90},
        {"running warm", [](Inputs& in) { in.thermal = ThermalState::fair; }, {QStringLiteral("Running warm")}, 97},
        {"one idle server", idle(1), {QStringLiteral("1 idle dev server")}, 98},
        {"five idle servers cost 8, not 10", idle(5), {QStringLiteral("5 idle dev servers")}, 92},
        {"three leftovers", leftovers(3), {QStringLiteral("3 leftover startup items")}, 97},
        {"seven leftovers cost 5", leftovers(7), {QStringLiteral("7 leftover startup items")}, 95},
        {"an entry without a program", [](Inputs& in) { in.startup = {startupItem(std::nullopt)}; }, {}, 100},
        {"14 days up exactly", [](Inputs& in) { in.uptime = 1'209'600; }, {}, 100},
        {"15 days up", [](Inputs& in) { in.uptime = 15 * 86'400; },
         {L10n::format("Up for %@", QStringLiteral("15 days"))}, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs in;
        c.change(in);
        const HealthReport report = reportFor(in);
        EXPECT_EQ(titles(report), c.titles);
        EXPECT_EQ(report.score, c.score);
    }
}

// Five rules fire at once, so one report shows every detail form and the ordering by severity.
TEST(HealthReport, DetailsNameTheCulpritAndTheFix)
{
    Inputs in;
    in.snapshot.memory.pressure = MemoryStats::Pressure::warning;
    in.snapshot.apps = {app(QStringLiteral("Daemon"), std::nullopt, 50'000'000, 180),
                        app(QStringLiteral("Browser"), QStringLiteral("/apps/browser.desktop"), 2'147'483'648, 90)};
    // 80.5 is above the strict 80 limit and is shown as 80%, cut off like the temperature.
    in.cpuAverage = 80.5;
    // Daemon's 180 % of one core is over a quarter of 80 % of eight; Browser holds over a quarter
    // of the used memory.
    setCpuCoresForTesting(8);
    // With eight cores, 80 % busy is 640 % of one core, and a quarter of that is 160.
    in.snapshot.cpu.total = 80;
    // A quarter of 4e9 is 1e9; Browser's 2'147'483'648 bytes, 2 × 1024³, reads as 2.00 GB.
    in.snapshot.memory.app = 4'000'000'000;
    // 150 GB free of 1 TB is 15 %, which lies between the 10 and 20 % lines; disk space is shown
    // in powers of 1000 (150 GB), while app memory uses 1024³.
    in.snapshot.disk.volumes[0].available = 150'000'000'000;
    // Server 11 has been quiet only 60 s, so its 999 bytes and port 8000 are left out; the idle
    // ones sum to 300 MB plus 0, and their ports keep project, server and list order: 5173, 3000,
    // 8080.
    in.projects = {DevProject{QStringLiteral("web"), {server(10, 3600, 300 * 1024 * 1024, {5173, 3000})}},
                   DevProject{QStringLiteral("api"), {server(11, 60, 999, {8000}), server(12, 7200, 0, {8080})}}};
    in.thermal = ThermalState::critical;
    in.sensors = SensorsSnapshot{};
    in.sensors->cpuCelsius = std::numeric_limits<double>::quiet_NaN();

    const HealthReport report = reportFor(in);
    // Set to 0 right after the report is made and before any expectation, so the eight-core
    // setting is not left for other tests.
    setCpuCoresForTesting(0);
    QHash<QString, Insight> byTitle;
    for (const Insight& insight : report.insights) byTitle.insert(insight.title, insight);

    const Insight pressure = byTitle.value(QStringLiteral("Memory is under pressure"));
    EXPECT_EQ(pressure.detail, QStringLiteral("Apps are competing for RAM. Browser is the biggest at 2.00 GB."));
    EXPECT_EQ(pressure.action, Action::quitApp(QStringLiteral("/apps/browser.desktop"), QStringLiteral("Browser")));
    // The processor leader has no bundle path: named, but nothing to quit.
    const Insight busy = byTitle.value(QStringLiteral("CPU busy for 10 minutes"));
    EXPECT_EQ(busy.detail, QStringLiteral("80% on average. Daemon is the main load."));
    EXPECT_EQ(busy.action, std::nullopt);
    EXPECT_EQ(byTitle.value(QStringLiteral("Disk space is getting low")).detail,
              QStringLiteral("150 GB free on Root."));
    const Insight servers = byTitle.value(QStringLiteral("2 idle dev servers"));
    EXPECT_EQ(servers.detail, QStringLiteral("Stopping them frees 300 MB and ports 5173, 3000, 8080."));
    EXPECT_EQ(servers.action, Action::stopIdleServers());
    // No finite temperature: the sentence goes without the figure.
    EXPECT_EQ(byTitle.value(QStringLiteral("Your computer is throttling")).detail,
              QStringLiteral("It is too hot to run at full speed."));

    // Critical first, then the warnings in rule order, then the information.
    QList<Severity> severities;
    for (const Insight& insight : report.insights) severities << insight.severity;
    EXPECT_THAT(severities, testing::ElementsAre(Severity::critical, Severity::warning, Severity::warning,
                                                 Severity::warning, Severity::info));
    EXPECT_EQ(report.insights[1].title, QStringLiteral("Memory is under pressure"));
    EXPECT_EQ(report.insights[3].title, QStringLiteral("Disk space is getting low"));
}

// Swap of 5e9 bytes (4.66 × 1024³) and a battery at 50 % come out in rule order, swap first.
TEST(HealthReport, EqualSeveritiesKeepRuleOrderAndScoreStopsAtZero)
{
    Inputs in;
    in.snapshot.battery = battery(50, 1000);
    in.snapshot.memory.swapUsed = 5'000'000'000;
    EXPECT_THAT(titles(reportFor(in)), testing::ElementsAre(QStringLiteral("4.66 GB of swap in use"),
                                                            QStringLiteral("Battery at 50% of original capacity")));

    // Every rule at its worst: 115 points.
    in.snapshot.memory.pressure = MemoryStats::Pressure::critical;
    in.cpuAverage = 99;
    in.snapshot.disk.volumes[0].available = 0;
    in.thermal = ThermalState::critical;
    // Four servers quiet 4000 s and six bare names, gone-0 to gone-5, not found under /usr/bin,
    // make both counting rules fire.
    in.projects = {DevProject{QStringLiteral("p"), {server(1, 4000, 0, {}), server(2, 4000, 0, {}),
                                                    server(3, 4000, 0, {}), server(4, 4000, 0, {})}}};
    for (int i = 0; i < 6; ++i) in.startup.append(startupItem(QStringLiteral("gone-%1").arg(i)));
    in.uptime = 30 * 86'400;
    const HealthReport report = reportFor(in);
    // There are nine insights, one per rule, and the 115 points off are held at a score of 0
    // rather than going negative.
    EXPECT_EQ(report.insights.size(), 9);
    EXPECT_EQ(report.score, 0);
    EXPECT_EQ(report.label(), QStringLiteral("Needs attention"));
}

// The top app is named, with a way to quit it, only when it carries a quarter of the load: a
// machine kept busy by others is not blamed on the app that happens to lead.
TEST(HealthReport, NamesAnAppOnlyWhenItCarriesARealShareOfTheLoad)
{
    const QString others = QStringLiteral("The load comes from system processes or other users' programs.");
    const QString path = QStringLiteral("/apps/tool.desktop");
    struct Case {
        const char* name;
        double machineBusy; // percent of all 8 processors
        double appCpu;      // percent of one
        quint64 usedMemory;
        quint64 appMemory;
        bool namedForProcessor;
        bool namedForMemory;
    };
    // With 8 cores, 50 % busy is 400 % of one core, a quarter of it 100, so 100 names Tool and
    // 99.9 does not; a quarter of 8e9 used bytes is 2e9, which is met exactly but not one byte
    // below; at 99 % busy, 3.7 is far under 198; with machine figures at 0, no app is named.
    const Case cases[] = {
        {"a quarter of each", 50, 100, 8'000'000'000, 2'000'000'000, true, true},
        {"just under a quarter", 50, 99.9, 8'000'000'000, 1'999'999'999, false, false},
        {"3.7 % of one core on a machine busy with others", 99, 3.7, 16'000'000'000, 300'000'000, false, false},
        {"machine figures unknown", 0, 100, 0, 2'000'000'000, false, false},
    };
    setCpuCoresForTesting(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs in;
        in.cpuAverage = 95;
        in.snapshot.cpu.total = c.machineBusy;
        in.snapshot.memory.pressure = MemoryStats::Pressure::warning;
        in.snapshot.memory.app = c.usedMemory;
        in.snapshot.apps = {app(QStringLiteral("Tool"), path, c.appMemory, c.appCpu)};
        const HealthReport report = reportFor(in);
        QHash<QString, Insight> byTitle;
        for (const Insight& insight : report.insights) byTitle.insert(insight.title, insight);
        const Insight busy = byTitle.value(QStringLiteral("CPU busy for 10 minutes"));
        // The 95 % average is reported whatever leads; only the second sentence switches between
        // the app and the others sentence.
        EXPECT_EQ(busy.detail, QStringLiteral("95% on average. ")
                                   + (c.namedForProcessor ? QStringLiteral("Tool is the main load.") : others));
        // A quit action is present exactly when the app is named.
        EXPECT_EQ(busy.action.has_value(), c.namedForProcessor);
        const Insight memory = byTitle.value(QStringLiteral("Memory is under pressure"));
        EXPECT_EQ(memory.detail.contains(QStringLiteral("Tool")), c.namedForMemory) << memory.detail.toStdString();
        EXPECT_EQ(memory.action.has_value(), c.namedForMemory);
    }
    setCpuCoresForTesting(0);
}

// The system group leads at 700 % of one core, over a quarter of 99 % of eight (198), yet it is
// shown as System and gets no quit action.
TEST(HealthReport, TheSystemGroupIsNamedAsShownNeverByItsKey)
{
    Inputs in;
    in.cpuAverage = 99;
    in.snapshot.cpu.total = 99;
    in.snapshot.apps = {app(QStringLiteral("Tool"), std::nullopt, 1, 10)};
    AppUsage system = app(AppUsage::systemOwnerKey.toString(), std::nullopt, 1, 700);
    // Sets the id to the key itself instead of the "proc:" form that app() gives, so both the name
    // and the id are the raw key.
    system.id = AppUsage::systemOwnerKey.toString();
    in.snapshot.apps.append(system);
    setCpuCoresForTesting(8);
    const HealthReport report = reportFor(in);
    setCpuCoresForTesting(0);
    ASSERT_EQ(titles(report), QStringList{QStringLiteral("CPU busy for 10 minutes")});
    EXPECT_EQ(report.insights[0].detail, QStringLiteral("99% on average. System is the main load."));
    EXPECT_EQ(report.insights[0].action, std::nullopt);
}

// Health 70 is under the 80 line, so only the battery rule fires; one cycle takes the singular
// noun and 412 takes the plural.
TEST(HealthReport, WornBatteryCountsItsCyclesInOneForm)
{
    for (const auto& [cycles, detail] :
         {std::pair{1, "1 charge cycle. It holds less charge than when new, so it runs down sooner."},
          std::pair{412, "412 charge cycles. It holds less charge than when new, so it runs down sooner."}}) {
        Inputs in;
        in.snapshot.battery = battery(70, cycles);
        const HealthReport report = reportFor(in);
        ASSERT_EQ(report.insights.size(), 1) << cycles;
        EXPECT_EQ(report.insights[0].detail, QString::fromUtf8(detail));
        EXPECT_EQ(report.insights[0].action, Action::openBatterySettings());
    }
}

} // namespace
} // namespace orvalis
