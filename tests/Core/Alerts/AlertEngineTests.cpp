/*
 * Drives AlertEngine with synthetic snapshots 10 s apart and checks which health alerts it raises,
 * their texts, the notifications it posts and the cooldowns between them. The fixture owns a
 * temporary settings file, a fake wall clock and a fake notification center, all shared with its
 * engine. run() moves the wall clock and stamps the sample date before each evaluate() call,
 * keeping the two clocks a day apart. app() splits each load over two processes, so the engine has
 * to sum them. The core count is pinned at 8 for every test.
 */
#include "app/Core/Alerts/AlertEngine.h"

#include "app/Core/Values/CpuCores.h"
#include "app/Core/Values/L10n.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeNotificationCenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace orvalis {
namespace {

using Kind = HealthAlert::Kind;

// Per-app totals: cpu in percent of one core, memory in bytes, and the four rates in bytes per
// second.
struct Load {
    double cpu = 0;
    double memory = 0;
    double diskRead = 0;
    double diskWrite = 0;
    double netIn = 0;
    double netOut = 0;
};

AppUsage app(const QString& key, const Load& load)
{
    AppUsage usage;
    usage.id = key;
    // The display name: a bundle's file name, a program's name, or the owner key itself.
    usage.name = key.section(QLatin1Char('/'), -1);
    if (usage.name.startsWith(QLatin1String("proc:"))) usage.name = usage.name.mid(5);
    if (key.startsWith(QLatin1Char('/'))) usage.bundlePath = key;
    // Two processes, so the engine has to add them up.
    ProcessUsage main;
    main.pid = 100;
    main.cpu = load.cpu / 2;
    main.memory = quint64(load.memory / 2);
    main.diskRead = load.diskRead;
    main.netIn = load.netIn;
    ProcessUsage helper = main;
    helper.pid = 101;
    // Subtracting main's truncated half makes the two memories add up to the whole byte count.
    helper.memory = quint64(load.memory) - main.memory;
    helper.diskRead = 0;
    helper.diskWrite = load.diskWrite;
    helper.netIn = 0;
    helper.netOut = load.netOut;
    usage.processes = {main, helper};
    return usage;
}

struct Raised {
    double at; // seconds after the first sample
    HealthAlert alert;
};

class AlertEngineTest : public testing::Test {
protected:
    // With 8 cores, 200 % of one core reads as 25 % of the machine and 2.0 cores, as the CPU text
    // expects.
    void SetUp() override { setCpuCoresForTesting(8); }
    void TearDown() override { setCpuCoresForTesting(0); }

    // Feeds one snapshot every 10 s from `from` to `to` seconds (inclusive); the wall clock runs
    // alongside but a day ahead of the sample dates, so mixing the two up shows.
    QList<Raised> run(double from, double to, const std::function<SystemSnapshot(double)>& at)
    {
        QList<Raised> raised;
        for (double t = from; t <= to; t += 10) {
            // The wall clock moves before each evaluation, so alert dates and cooldowns see wall
            // time while windows see the sample dates.
            wall.setNow(wallStart.addingSeconds(t));
            SystemSnapshot snapshot = at(t);
            snapshot.date = sampleStart.addingSeconds(t);
            for (const HealthAlert& alert : engine.evaluate(snapshot)) raised.append({t, alert});
        }
        return raised;
    }

    static std::function<SystemSnapshot(double)> apps(std::function<QList<AppUsage>(double)> make)
    {
        return [make](double t) {
            SystemSnapshot snapshot = SystemSnapshot::empty();
            snapshot.apps = make(t);
            return snapshot;
        };
    }

    QTemporaryDir dir;
    // Each test gets a new fixture and so its own settings file; switches set in one test do not
    // reach another.
    Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    const Date sampleStart = Date::fromSecondsSince1970(1'700'000'000);
    const Date wallStart = sampleStart.addingSeconds(86'400);
    FakeClock wall{wallStart};
    FakeNotificationCenter notifications;
    AlertEngine engine{wall, settings, notifications};
};

TEST_F(AlertEngineTest, AppConditions)
{
    struct Case {
        const char* name;
        double duration;
        std::function<Load(double)> load;
        QList<Kind> kinds;
        QString detail; // of the first alert
    };
    const auto steady = [](Load load) { return [load](double) { return load; }; };
    const auto growing = [](double first, double later) {
        // Memory is `first` only at the first sample and `later` from 10 s on, a single jump.
        return [first, later](double t) { return Load{.memory = t == 0 ? first : later}; };
    };
    // Memory texts use binary gigabytes: a rise of 1.1e9 bytes prints as 1.02 GB and 2.6e9 as 2.42
    // GB. Disk and network texts use decimal megabytes, so 30e6 + 30e6 prints as 60 MB/s. A
    // network rate of exactly 20e6 raises nothing, so that limit has to be exceeded.
    const Case cases[] = {
        {"200 % of one core for ten minutes", 600, steady({.cpu = 200}), {Kind::cpu},
         // The text names the machine in the words of the desktop it runs on.
         L10n::format("%lld%% of your computer, about %@ cores, for 10 minutes.", 25, QStringLiteral("2.0"))},
        {"88 % of one core stays under 90 / 8", 900, steady({.cpu = 88}), {}, {}},
        {"an app busy for 570 s is too young", 570, steady({.cpu = 800}), {}, {}},
        {"0.8 GB to 1.9 GB ends under 2 GB", 3600, growing(0.8e9, 1.9e9), {}, {}},
        {"1.5 GB to 2.6 GB", 3600, growing(1.5e9, 2.6e9), {Kind::memoryGrowth},
         QStringLiteral("Up 1.02 GB in an hour, now 2.42 GB.")},
        {"60 MB/s of disk", 300, steady({.diskRead = 30e6, .diskWrite = 30e6}), {Kind::disk},
         QStringLiteral("60 MB/s on average for 5 minutes.")},
        {"25 MB/s of network", 300, steady({.netIn = 20e6, .netOut = 5e6}), {Kind::network},
         QStringLiteral("25 MB/s on average for 5 minutes.")},
        {"exactly 20 MB/s of network", 900, steady({.netIn = 20e6}), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps windows and cooldowns from carrying over; the wall
        // clock, settings and notification center stay shared.
        AlertEngine fresh{wall, settings, notifications};
        QList<Kind> kinds;
        QString detail;
        for (double t = 0; t <= c.duration; t += 10) {
            wall.setNow(wallStart.addingSeconds(t));
            SystemSnapshot snapshot = SystemSnapshot::empty(sampleStart.addingSeconds(t));
            snapshot.apps = {app(QStringLiteral("/usr/share/applications/busy.desktop"), c.load(t))};
            for (const HealthAlert& alert : fresh.evaluate(snapshot)) {
                // Only the first alert's detail is compared.
                if (kinds.isEmpty()) detail = alert.detail;
                kinds.append(alert.kind);
                EXPECT_EQ(alert.appName, QStringLiteral("busy.desktop"));
                EXPECT_EQ(alert.bundlePath, QStringLiteral("/usr/share/applications/busy.desktop"));
            }
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(detail, c.detail);
    }
}

TEST_F(AlertEngineTest, ProcessorAlertWaitsForItsWindowAndCoolsDownOnTheWallClock)
{
    const auto busy = apps([](double) { return QList<AppUsage>{app(QStringLiteral("proc:make"), {.cpu = 200})}; });
    // Runs 200 % of one core without a break for 4300 s of samples.
    const QList<Raised> raised = run(0, 4300, busy);

    ASSERT_EQ(raised.size(), 2);
    // The first evaluation whose window reaches back 580 s.
    EXPECT_EQ(raised[0].at, 600);
    EXPECT_EQ(raised[0].alert.title, QStringLiteral("make is keeping the CPU busy"));
    // The alert carries wall-clock time, not the sample date a day earlier.
    EXPECT_EQ(raised[0].alert.date, wallStart.addingSeconds(600));
    // A "proc:" key has no leading slash, so app() gives it no bundle path.
    EXPECT_EQ(raised[0].alert.bundlePath, std::nullopt);
    // Quiet ten minutes later; again once an hour of wall-clock time has passed.
    EXPECT_EQ(raised[1].at, 4200);
    EXPECT_NE(raised[0].alert.id, raised[1].alert.id);

    const QList<Notification> shown = notifications.delivered();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].title, raised[0].alert.title);
    EXPECT_EQ(shown[0].body, raised[0].alert.detail);
    EXPECT_NE(shown[0].identifier, shown[1].identifier);
    // Notifications get identifiers of their own, not the alert id in brace-less form.
    EXPECT_NE(shown[0].identifier, raised[0].alert.id.toString(QUuid::WithoutBraces));
    EXPECT_FALSE(shown[0].replacesSameIdentifier);
}

TEST_F(AlertEngineTest, SwitchedOffKindStartsNoCooldown)
{
    settings.setBool(defaultsKey(Kind::cpu), false);
    const auto busy = apps([](double) { return QList<AppUsage>{app(QStringLiteral("proc:make"), {.cpu = 200})}; });
    EXPECT_TRUE(run(0, 900, busy).isEmpty());
    EXPECT_TRUE(notifications.delivered().isEmpty());

    settings.setBool(defaultsKey(Kind::cpu), true);
    // Only 930 raises. 910 and 920 fall within 30 s of the check at 900, and since no cooldown
    // began while the kind was off, the full window alerts at once.
    const QList<Raised> raised = run(910, 930, busy);
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].at, 930);
}

TEST_F(AlertEngineTest, SystemEntryIsSkippedAndDepartedAppsStartOver)
{
    // "late" leaves for one recording at 600 s and comes back; "steady" stays throughout.
    const auto scene = apps([](double t) {
        QList<AppUsage> list{app(QStringLiteral("proc:steady"), {.cpu = 200}),
                             app(QStringLiteral("macOS"), {.cpu = 800})};
        if (t != 600) list.append(app(QStringLiteral("proc:late"), {.cpu = 200}));
        return list;
    });
    const QList<Raised> raised = run(0, 1250, scene);

    ASSERT_EQ(raised.size(), 2);
    EXPECT_EQ(raised[0].alert.appName, QStringLiteral("steady"));
    EXPECT_EQ(raised[0].at, 600);
    // Its window restarted at 610 s, so it covers ten minutes only at 1200 s.
    EXPECT_EQ(raised[1].alert.appName, QStringLiteral("late"));
    EXPECT_EQ(raised[1].at, 1200);
}

TEST_F(AlertEngineTest, AlertsOfOneEvaluationFollowTheSnapshotOrder)
{
    const auto scene = apps([](double) {
        return QList<AppUsage>{app(QStringLiteral("proc:zeta"), {.cpu = 200}),
                               app(QStringLiteral("proc:alpha"), {.cpu = 200, .netIn = 30e6})};
    });
    QStringList order;
    // alpha's network alert comes first because its five-minute window fills by 300 s; the two CPU
    // alerts at 600 s then follow the snapshot order, zeta before alpha.
    for (const Raised& r : run(0, 600, scene)) order << r.alert.title;
    EXPECT_THAT(order, testing::ElementsAre(QStringLiteral("alpha is using a lot of network"),
                                            QStringLiteral("zeta is keeping the CPU busy"),
                                            QStringLiteral("alpha is keeping the CPU busy")));
}

TEST_F(AlertEngineTest, MachineWideConditions)
{
    const auto volume = [](qint64 available) {
        SystemSnapshot snapshot = SystemSnapshot::empty();
        snapshot.disk.volumes = {VolumeInfo{QStringLiteral("Data"), QStringLiteral("/"), 500'000'000'000, available},
                                 VolumeInfo{QStringLiteral("Other"), QStringLiteral("/mnt"), 10, 0}};
        return snapshot;
    };
    // With 10e9 bytes free nothing is raised, and one byte less raises an alert. The tiny Other
    // volume with nothing free raises none, so only Data is named.
    EXPECT_TRUE(run(0, 0, [&](double) { return volume(10'000'000'000); }).isEmpty());

    QList<Raised> raised = run(30, 30, [&](double) { return volume(9'999'999'999); });
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].alert.kind, Kind::diskSpace);
    EXPECT_EQ(raised[0].alert.title, QStringLiteral("Data is almost full"));
    EXPECT_EQ(raised[0].alert.appName, std::nullopt);
    EXPECT_EQ(raised[0].alert.bundlePath, std::nullopt);

    // Evaluations 29 s apart: the second says nothing, even about a new condition.
    const auto pressure = [](MemoryStats::Pressure level) {
        return [level](double) {
            SystemSnapshot snapshot = SystemSnapshot::empty();
            snapshot.memory.pressure = level;
            return snapshot;
        };
    };
    EXPECT_TRUE(run(60, 60, pressure(MemoryStats::Pressure::normal)).isEmpty());
    EXPECT_TRUE(run(89, 89, pressure(MemoryStats::Pressure::critical)).isEmpty());
    // 90 is 30 s after the check at 60, so the critical level is reported.
    raised = run(90, 90, pressure(MemoryStats::Pressure::critical));
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].alert.kind, Kind::memoryPressure);
    EXPECT_EQ(raised[0].alert.detail,
              QStringLiteral("Memory pressure is critical. Quitting the heaviest app will help most."));
}

TEST_F(AlertEngineTest, ANetworkAlertIsPossibleOnlyAboveOneAppsLimitWhileSwitchedOn)
{
    struct Case {
        double in, out;
        bool enabled;
        bool possible;
    };
    // One app's network limit is 20e6 bytes/s: 15e6+6e6 exceeds it, 15e6+5e6 only equals it, and
    // 30e6 does not matter while the switch is off.
    for (const Case& c : {Case{15e6, 6e6, true, true}, Case{15e6, 5e6, true, false}, Case{30e6, 0, false, false}}) {
        settings.setBool(defaultsKey(Kind::network), c.enabled);
        SystemSnapshot machine;
        machine.network.inRate = c.in;
        machine.network.outRate = c.out;
        EXPECT_EQ(engine.networkAlertPossible(machine), c.possible) << c.in << " " << c.out << " " << c.enabled;
    }
}

TEST_F(AlertEngineTest, SwitchesAndPosting)
{
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        bool enabled;
    };
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"on", QVariant(true), true},
        {"off", QVariant(false), false},
        {"not a Bool", QVariant(QStringLiteral("false")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifications.clear();
        if (c.stored) settings.setRaw(QStringLiteral("alert.aiPlanLimit"), *c.stored);
        else settings.remove(QStringLiteral("alert.aiPlanLimit"));

        EXPECT_EQ(AlertEngine::isEnabled(Kind::aiPlanLimit, settings), c.enabled);
        HealthAlert alert{QUuid::createUuid(), Kind::aiPlanLimit, QStringLiteral("Codex"), std::nullopt,
                          QStringLiteral("Plan limit"), QStringLiteral("90% used"), wallStart};
        // post() returns whether it delivered, and it delivers only while the kind is enabled.
        EXPECT_EQ(AlertEngine::post(alert, settings, notifications), c.enabled);
        EXPECT_EQ(notifications.delivered().size(), c.enabled ? 1 : 0);
    }
}

TEST(HealthAlertKind, RawValuesAndSettingsKeys)
{
    QStringList keys;
    for (Kind kind : allCases<Kind>()) {
        keys << defaultsKey(kind);
        // Every kind comes back unchanged from its raw value.
        EXPECT_EQ(fromRawValue<Kind>(rawValue(kind)), kind);
    }
    EXPECT_EQ(keys, QStringList({"alert.cpu", "alert.memoryGrowth", "alert.disk", "alert.network", "alert.diskSpace",
                                 "alert.memoryPressure", "alert.aiPlanLimit"}));
    // "CPU" matches no raw value.
    EXPECT_EQ(fromRawValue<Kind>(u"CPU"), std::nullopt);
}

} // namespace
} // namespace orvalis
