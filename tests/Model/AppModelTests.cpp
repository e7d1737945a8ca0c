/*
 * Exercises AppModel through ModelRig, which gives it a fake machine, settings, a thermal state, a
 * hand-fired timer, a manual main-thread executor and recording controls. Tests either run passes
 * through the rig with rig.pass(), sometimes with a number of seconds, or feed hand-built ticks
 * straight to apply(). A model's first pass publishes raw data only. Most checks therefore apply a
 * second tick two seconds later before they read reports, live points or menu bar figures. The
 * helpers below build minimal alerts, dated empty ticks, dev servers and processes for those
 * ticks.
 */
#include "ModelRig.h"

#include "app/Core/Values/CpuCores.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <csignal>

using namespace orvalis;
using namespace orvalis::test;

namespace {

// Each alert gets a fresh random id, so two alerts with the same title are still distinct entries.
// Only the id and title are set.
HealthAlert alertNamed(const QString& title)
{
    HealthAlert alert;
    alert.id = QUuid::createUuid();
    alert.title = title;
    return alert;
}

// Titles run prefix0 up to prefix(count-1) in list order, so alertsNamed("old", 3) gives old0,
// old1, old2. A count of 0 gives an empty list. The alert tests rely on index i having title
// prefix plus i.
QList<HealthAlert> alertsNamed(const QString& prefix, int count)
{
    QList<HealthAlert> alerts;
    for (int i = 0; i < count; ++i) alerts.append(alertNamed(prefix + QString::number(i)));
    return alerts;
}

// Only the snapshot is set: the empty snapshot dated that many seconds since 1970. Sensors, alerts
// and projects keep their defaults unless a test fills them in.
Tick tickAt(double seconds)
{
    Tick tick;
    tick.snapshot = SystemSnapshot::empty(Date::fromSecondsSince1970(seconds));
    return tick;
}

// The pid doubles as the start time in seconds, so server(10, ...) starts at second 10. That lets
// the stop test recognise which server was recorded.
DevServer server(qint32 pid, const QString& name)
{
    DevServer s;
    s.pid = pid;
    s.name = name;
    s.startedAt = Date::fromSecondsSince1970(pid);
    return s;
}

// The name is the last '/'-separated section of the path, so "/usr/bin/editor" gives "editor". A
// path without a slash is its own name.
ProcessUsage process(qint32 pid, const QString& path)
{
    ProcessUsage p;
    p.pid = pid;
    p.name = path.section(QLatin1Char('/'), -1);
    p.path = path;
    return p;
}

} // namespace

TEST(AppModel, StartsEmptyAndSamplesAtOnce)
{
    ModelRig rig;
    const AppModel& model = *rig.model;
    EXPECT_FALSE(model.hasSample());
    EXPECT_FALSE(model.sensors().has_value());
    EXPECT_TRUE(model.alerts().isEmpty());
    EXPECT_TRUE(model.live().isEmpty());
    EXPECT_EQ(model.totals(), Totals{});
    EXPECT_EQ(model.selection(), SidebarItem::overview);
    EXPECT_EQ(rig.model->menuBar().score(), 100);
    // Construction schedules the timer exactly once. That one schedule is compared field for field
    // with the visible-window cadence that wake() restores later.
    ASSERT_EQ(rig.timer->schedules.size(), 1u);
    EXPECT_EQ(rig.timer->schedules[0], (HandTimer::Schedule{0, 2.0, 0.2}));
}

TEST(AppModel, FirstPassPublishesTheRawSampleOnly)
{
    ModelRig rig;
    // The menu bar is set to carry CPU and memory, because the checks below read its CPU figure.
    rig.settings.setString(menuBarStyleKey, QStringLiteral("cpuAndMemory"));
    rig.machine.cpu = 42;
    rig.pass();
    const AppModel& model = *rig.model;
    EXPECT_EQ(model.ticks(), 1);
    EXPECT_EQ(model.snapshot().date, rig.machine.clock.now());
    EXPECT_TRUE(model.sensors().has_value()); // gated parts of the first pass are published
    // One tick is counted and its snapshot and sensors are out, but no live point, report, menu
    // bar figure or widget publish exists yet.
    EXPECT_FALSE(model.hasSample());
    EXPECT_TRUE(model.live().isEmpty());
    EXPECT_EQ(model.report(), HealthReport{});
    EXPECT_EQ(rig.model->menuBar().cpu(), 0);
    EXPECT_EQ(rig.widgetPublishes, 0);

    // The second pass is the first sampled one. Every metric gets exactly one live point, the CPU
    // point is the scripted 42, and the widget is published once.
    rig.pass();
    EXPECT_TRUE(model.hasSample());
    // The metric's raw name is streamed so that a failure names the metric that lacks its point.
    for (Metric metric : allCases<Metric>()) EXPECT_EQ(model.live().value(metric).size(), 1) << rawValue(metric).toStdString();
    EXPECT_EQ(model.live().value(Metric::cpu).first().value, 42);
    EXPECT_EQ(rig.model->menuBar().cpu(), 42);
    EXPECT_EQ(rig.widgetPublishes, 1);
    // The score goes back to the sampler for the next pass's history row.
    EXPECT_EQ(rig.model->sampler().queue().syncResult([&] { return rig.model->sampler().lastScore(); }),
              std::optional<int>(100));
}

TEST(AppModel, PassWithoutSensorsKeepsThePublishedOnesAndReportsWithThem)
{
    ModelRig rig;
    // The serious thermal state and the 93 °C reading from the first tick are what the second
    // tick's report must build on.
    rig.thermal.state = ThermalState::serious;
    Tick first = tickAt(1000);
    SensorsSnapshot sensors;
    sensors.cpuCelsius = 93;
    first.sensors = sensors;
    rig.model->apply(first);
    // This tick carries no sensors. The model must keep the ones published by the first tick and
    // report with them rather than with nothing.
    rig.model->apply(tickAt(1002));
    ASSERT_TRUE(rig.model->sensors().has_value());
    EXPECT_EQ(rig.model->sensors()->cpuCelsius, 93);
    ASSERT_FALSE(rig.model->report().insights.isEmpty());
    EXPECT_TRUE(rig.model->report().insights.first().detail.contains(QStringLiteral("93")));
    EXPECT_LT(rig.model->report().score, 100);
    EXPECT_EQ(rig.model->menuBar().score(), rig.model->report().score);
}

// From a fresh history a pegged processor is checked, never cleared, until the ten-minute
// average exists; then it is judged.
TEST(AppModel, APeggedProcessorIsCheckedUntilItsAverageIsKnown)
{
    ModelRig rig;
    rig.machine.cpu = 100;
    // This priming pass publishes no report, so the loop below starts with the first sampled pass.
    rig.pass();
    int checkedPasses = 0;
    // The loop allows at most 72 passes of 10 s, twelve minutes. It stops at the first report that
    // has an insight, and every report before that must still say it is checking.
    for (int i = 0; i < 12 * 6; ++i) {
        rig.pass(10);
        const HealthReport& report = rig.model->report();
        if (!report.insights.isEmpty()) break;
        ASSERT_TRUE(report.checking) << "pass " << i;
        EXPECT_EQ(report.label(), QStringLiteral("Checking\u2026"));
        ++checkedPasses;
    }
    // 42 passes of 10 s make seven minutes, so the busy verdict cannot come before then.
    EXPECT_GE(checkedPasses, 6 * 7); // the first seven minutes at least
    const HealthReport& report = rig.model->report();
    EXPECT_FALSE(report.checking);
    ASSERT_EQ(report.insights.size(), 1);
    EXPECT_EQ(report.insights.first().title, QStringLiteral("CPU busy for 10 minutes"));

    // An idle processor needs no average to be judged.
    ModelRig idle;
    idle.machine.cpu = 5;
    idle.pass();
    idle.pass(10);
    EXPECT_FALSE(idle.model->report().checking);
    EXPECT_EQ(idle.model->report().label(), QStringLiteral("Excellent"));
}

TEST(AppModel, ReportAndScoreGoOutWhenTheyOrTheThermalStateMove)
{
    ModelRig rig;
    QSignalSpy reports(rig.model.get(), &AppModel::reportChanged);
    // lastScore is read on the sampler's own queue, so the check sees what the model handed back
    // after the pass.
    const auto samplersScore = [&] {
        return rig.model->sampler().queue().syncResult([&] { return rig.model->sampler().lastScore(); });
    };
    // The first tick publishes raw data only and the second brings the first report. The third
    // leaves the report as it was, so one signal is expected.
    rig.model->apply(tickAt(1000));
    rig.model->apply(tickAt(1002));
    rig.model->apply(tickAt(1004));
    EXPECT_EQ(reports.count(), 1); // the first report; the next pass changed nothing

    const struct {
        ThermalState state;
        int score;
    } steps[] = {
        {ThermalState::serious, 85},
        // The same insight and score, but views show the state itself.
        {ThermalState::critical, 85},
        {ThermalState::nominal, 100},
    };
    int expected = 1;
    for (const auto& step : steps) {
        rig.thermal.state = step.state;
        // The ticks continue the 2-s cadence at 1008, 1010 and 1012. Each thermal step must cost
        // exactly one report signal, even the critical step whose score stays 85.
        rig.model->apply(tickAt(1006 + 2 * expected));
        EXPECT_EQ(reports.count(), ++expected);
        EXPECT_EQ(rig.model->thermalState(), step.state);
        EXPECT_EQ(rig.model->report().score, step.score);
        EXPECT_EQ(samplersScore(), std::optional<int>(step.score));
    }
}

// A view may gather a pass's changes and read once at its end: every change signal of the pass,
// the first raw one included, comes while the model says it is applying, and the end comes last.
TEST(AppModel, APassEndsAfterAllItsChangeSignals)
{
    ModelRig rig;
    AppModel& model = *rig.model;
    QStringList heard;
    // Each listened signal is recorded by name, with " (outside)" appended when the model is not
    // applying at that moment.
    const auto listen = [&](void (AppModel::*signal)(), const char* name) {
        QObject::connect(&model, signal, &model, [&, name] {
            heard.append(QString::fromLatin1(name) + QLatin1String(model.isApplying() ? "" : " (outside)"));
        });
    };
    listen(&AppModel::snapshotChanged, "snapshot");
    listen(&AppModel::reportChanged, "report");
    listen(&AppModel::liveChanged, "live");
    listen(&AppModel::passApplied, "end");
    // Both the raw-only first pass and the first sampled pass must end the same way.
    for (int pass = 0; pass < 2; ++pass) {
        heard.clear();
        rig.pass();
        ASSERT_FALSE(heard.isEmpty());
        EXPECT_EQ(heard.back(), u"end (outside)") << pass;
        EXPECT_EQ(heard.count(u"end (outside)"_qs), 1) << pass;
        // Every entry but the last, the end signal, must have come while the model was applying.
        for (const QString& signal : heard.first(heard.size() - 1)) EXPECT_FALSE(signal.endsWith(u"(outside)")) << pass;
        EXPECT_FALSE(model.isApplying());
    }
    // heard was cleared before the second pass, so this shows that a sampled pass emits the report
    // change.
    EXPECT_TRUE(heard.contains(u"report"_qs));
}

TEST(AppModel, AlertsAreTrimmedOnlyWhenNewOnesArrive)
{
    struct Case {
        int published;
        int incoming;
        int expectedSize;
    };
    // With 95 kept and 10 new, the 5 oldest are dropped to keep 100. With 150 kept and none new,
    // nothing arrives, so nothing is trimmed even above 100. With 100 kept and 1 new, one old
    // alert falls off.
    for (const Case& c : {Case{95, 10, 100}, Case{150, 0, 150}, Case{100, 1, 100}}) {
        ModelRig rig;
        rig.model->setAlerts(alertsNamed(QStringLiteral("old"), c.published));
        Tick tick = tickAt(1000);
        tick.alerts = alertsNamed(QStringLiteral("new"), c.incoming);
        rig.model->apply(tick);
        const auto& alerts = rig.model->alerts();
        ASSERT_EQ(alerts.size(), c.expectedSize) << c.published << "+" << c.incoming;
        for (int i = 0; i < c.incoming; ++i) EXPECT_EQ(alerts[i].title, QStringLiteral("new%1").arg(i));
        // The old ones follow, newest first, the oldest falling off the end.
        EXPECT_EQ(alerts[c.incoming].title, QStringLiteral("old0"));
        // For 95 + 10, 100 - 10 - 1 = 89, so old89 is last and old90 to old94 are gone.
        EXPECT_EQ(alerts.last().title, QStringLiteral("old%1").arg(c.expectedSize - c.incoming - 1));
    }

    ModelRig rig;
    rig.model->setAlerts(alertsNamed(QStringLiteral("old"), 100));
    // An alert handed to the hook goes first but is not trimmed. Here 100 + 1 leaves 101, unlike a
    // pass's 100 + 1 above.
    rig.model->alertHook()(alertNamed(QStringLiteral("assistant")));
    ASSERT_EQ(rig.model->alerts().size(), 101);
    EXPECT_EQ(rig.model->alerts().first().title, QStringLiteral("assistant"));
}

TEST(AppModel, LivePointsKeepExactlyFiveMinutes)
{
    ModelRig rig;
    rig.model->apply(tickAt(700)); // the first pass adds no point
    rig.model->apply(tickAt(1000));
    rig.model->apply(tickAt(1300));
    // The points are at 1000 and 1300. At 1300 the first one is exactly 300 s old, so the window's
    // edge is inclusive.
    EXPECT_EQ(rig.model->live().value(Metric::memory).size(), 2); // exactly 300 s old stays
    // Half a second later the 1000 point is 300.5 s old and is dropped. The points at 1300 and
    // 1300.5 remain.
    rig.model->apply(tickAt(1300.5));
    const auto points = rig.model->live().value(Metric::memory);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points.first().date, Date::fromSecondsSince1970(1300));
}

// The apps' figures are summed once per pass and kept for the views; every pass's apps reach
// them, whichever metric was asked for before.
TEST(AppModel, AppFiguresFollowEveryPass)
{
    // With two cores, an app of two processes at 10% each shows 20 / 2 = 10. Memory is summed
    // plainly, so 2 × 100 gives 200. The override is set back to 0 at the end.
    setCpuCoresForTesting(2);
    ModelRig rig;
    const auto appWith = [](const QString& id, double cpu, quint64 memory) {
        ProcessUsage p = process(1, u"/usr/bin/"_qs + id);
        p.cpu = cpu;
        p.memory = memory;
        // Both processes are the same copy with pid 1, and the figures below count both of them.
        return AppUsage{id, id, std::nullopt, std::nullopt, {p, p}};
    };
    struct Pass {
        QList<AppUsage> apps;
        QList<double> cpu;    // each app's share of the machine: two processes on two cores
        QList<double> memory;
    };
    const Pass passes[] = {
        {{appWith(u"a"_qs, 10, 100), appWith(u"b"_qs, 30, 5)}, {10, 30}, {200, 10}},
        {{appWith(u"a"_qs, 10, 100), appWith(u"b"_qs, 30, 5)}, {10, 30}, {200, 10}},
        {{appWith(u"b"_qs, 4, 7)}, {4}, {14}},
        {{}, {}, {}},
        {{appWith(u"c"_qs, 1, 1), appWith(u"a"_qs, 0, 0), appWith(u"b"_qs, 2, 3)}, {1, 0, 2}, {2, 0, 6}},
    };
    double seconds = 100;
    for (const Pass& pass : passes) {
        // The ticks are dated 102, 104, 106, 108 and 110, 2 s apart like a normal cadence.
        Tick tick = tickAt(seconds += 2);
        tick.snapshot.apps = pass.apps;
        rig.model->apply(tick);
        EXPECT_EQ(rig.model->appFigures(Metric::cpu), pass.cpu) << seconds;
        EXPECT_EQ(rig.model->appFigures(Metric::memory), pass.memory) << seconds;
        // No process has GPU figures, so each app gets a zero, one per app in the pass.
        EXPECT_EQ(rig.model->appFigures(Metric::gpu), QList<double>(pass.apps.size(), 0.0)) << seconds;
    }
    setCpuCoresForTesting(0);
}

TEST(AppModel, LivePointsAfterTheClockStepsBackAnHourStayWithinFiveMinutes)
{
    ModelRig rig;
    for (double at = 10'000; at <= 10'300; at += 2) rig.model->apply(tickAt(at));
    // The clock jumps back an hour, to 6700, after points reaching up to 10300.
    const double steppedBack = 10'300 - 3600;
    for (double at = steppedBack; at <= steppedBack + 400; at += 2) rig.model->apply(tickAt(at));

    const Date now = Date::fromSecondsSince1970(steppedBack + 400);
    const auto points = rig.model->live().value(Metric::memory);
    ASSERT_FALSE(points.isEmpty());
    // Points still dated after now, from before the step, have a negative age and pass this bound
    // too. The count below checks those since the step.
    for (const HistoryPoint& point : points) EXPECT_LE(now.timeIntervalSince(point.date), 300.0);
    // The points since the step are all there: 300 s at a 2-s cadence, both edges included.
    EXPECT_EQ(std::count_if(points.cbegin(), points.cend(), [&](const HistoryPoint& point) {
                  return point.date <= now;
              }), 151);

    // A short step back: once the points from before it have aged out, trimming goes on as
    // before and keeps exactly the last five minutes.
    ModelRig shortStep;
    for (double at = 10'000; at <= 10'300; at += 2) shortStep.model->apply(tickAt(at));
    // This step back is only 100 s. For the first ticks, points up to 10300 are newer than the
    // current date, and the window must still never exceed 300 s.
    for (double at = 10'200; at <= 10'900; at += 2) {
        shortStep.model->apply(tickAt(at));
        for (const HistoryPoint& point : shortStep.model->live().value(Metric::memory))
            ASSERT_LE(Date::fromSecondsSince1970(at).timeIntervalSince(point.date), 300.0) << at;
    }
    const auto recent = shortStep.model->live().value(Metric::memory);
    // From 10600 to 10900 at 2 s apart gives 150 intervals, so 151 points, both edges included.
    ASSERT_EQ(recent.size(), 151);
    EXPECT_EQ(recent.first().date, Date::fromSecondsSince1970(10'600));
    EXPECT_EQ(recent.last().date, Date::fromSecondsSince1970(10'900));
}

// Views keep the lists they were given from pass to pass; the model's lists must still hold no
// more room than their window needs, however long the app runs.
TEST(AppModel, LiveListsHeldByViewsStayTheSizeOfTheirWindow)
{
    ModelRig rig;
    QHash<Metric, QList<HistoryPoint>> shown;
    for (int pass = 0; pass < 1000; ++pass) {
        rig.model->apply(tickAt(10'000 + 2.0 * pass));
        // QList copies share their data, so each pass changes the model's lists while a view still
        // holds them.
        shown = rig.model->live();
    }
    for (Metric metric : allCases<Metric>()) {
        const QList<HistoryPoint>& points = rig.model->live().value(metric);
        // 300 s at a 2-s cadence, both edges included, gives 151 points for every metric after
        // 1000 passes.
        ASSERT_EQ(points.size(), 151) << rawValue(metric).toStdString();
        EXPECT_EQ(points.last().date, Date::fromSecondsSince1970(10'000 + 2.0 * 999));
        // The bound is 302 slots for 151 points. The list must not keep growing its storage across
        // a thousand passes.
        EXPECT_LE(points.capacity(), 2 * points.size()) << rawValue(metric).toStdString();
    }
}

TEST(AppModel, MenuBarGetsTruncatedPercentages)
{
    struct Case {
        double cpu;
        quint64 used;
        quint64 total;
        int expectedCpu;
        int expectedMemory;
    };
    // The cases show truncation, not rounding: 99.9 gives 99 and 999 of 1000 gives 99. A total of
    // 0 gives a memory figure of 0, and 3 of 4 gives 75.
    for (const Case& c : {Case{99.9, 0, 0, 99, 0}, Case{12.5, 3, 4, 12, 75}, Case{0.4, 999, 1000, 0, 99}}) {
        ModelRig rig;
        rig.settings.setString(menuBarStyleKey, QStringLiteral("cpuAndMemory"));
        Tick tick = tickAt(1000);
        tick.snapshot.cpu.total = c.cpu;
        tick.snapshot.memory.app = c.used;
        tick.snapshot.memory.total = c.total;
        rig.model->apply(tick);
        // The same tick is applied again 2 s later, because the first pass publishes no menu bar
        // figures.
        tick.snapshot.date = tick.snapshot.date.addingSeconds(2);
        rig.model->apply(tick);
        EXPECT_EQ(rig.model->menuBar().cpu(), c.expectedCpu) << c.cpu;
        EXPECT_EQ(rig.model->menuBar().memory(), c.expectedMemory) << c.used << "/" << c.total;
    }
}

TEST(AppModel, QuitTerminatesTheRunningApplicationOrSignalsTheListedProcesses)
{
    const QString bundle = QStringLiteral("/usr/share/applications/editor.desktop");
    ModelRig rig;
    // One running application, pid 40, is registered under the bundle path. Pids 41 to 43 get
    // identities whose paths the quit test compares with the listed processes.
    rig.machine.handles.runningApplications = {RunningApplication{40, bundle, QString(), 4000}};
    rig.machine.handles.identities = {{41, {4100, QStringLiteral("/usr/bin/editor")}},
                                      {42, {4200, QStringLiteral("/usr/bin/editor")}},
                                      {43, {4300, QStringLiteral("/usr/bin/other")}}};
    rig.pass();

    AppUsage app;
    app.id = bundle;
    app.bundlePath = bundle;
    app.processes = {process(41, QStringLiteral("/usr/bin/editor"))};
    // The bundle path matches the running application, so that application is terminated with the
    // given flag. None of the listed processes is signalled.
    rig.model->quit(app, true);
    EXPECT_EQ(rig.control.terminated, (std::vector<RecordingControl::Terminated>{{40, true}}));
    EXPECT_TRUE(rig.control.sent.empty());

    // No running application with that bundle: each listed process that is still the same one.
    app.bundlePath = QStringLiteral("/opt/gone.desktop");
    app.processes = {process(41, QStringLiteral("/usr/bin/editor")), process(42, QStringLiteral("/usr/bin/editor")),
                     process(43, QStringLiteral("/usr/bin/editor")), process(44, QStringLiteral("/usr/bin/editor"))};
    rig.model->quit(app, false);
    rig.model->quit(app, true);
    // SIGTERM follows from false and SIGKILL from true. Pid 43 is skipped because its identity
    // path differs from the listed one, and pid 44 has no identity at all.
    EXPECT_EQ(rig.control.sent, (std::vector<RecordingControl::Sent>{{41, 4100, SIGTERM},
                                                                       {42, 4200, SIGTERM},
                                                                       {41, 4100, SIGKILL},
                                                                       {42, 4200, SIGKILL}}));

    // The system's own processes are never signalled.
    rig.control.sent.clear();
    // This is a copy of the app above with only the system owner's id and no bundle path.
    AppUsage system = app;
    system.id = AppUsage::systemOwnerKey.toString();
    system.bundlePath.reset();
    rig.model->quit(system, true);
    EXPECT_TRUE(rig.control.sent.empty());

    // An unknown bundle path terminates nothing. The known one terminates pid 40 with false.
    rig.model->quitBundlePath(QStringLiteral("/opt/gone.desktop"));
    rig.model->quitBundlePath(bundle);
    EXPECT_EQ(rig.control.terminated, (std::vector<RecordingControl::Terminated>{{40, true}, {40, false}}));
    EXPECT_TRUE(rig.control.sent.empty());
}

TEST(AppModel, StoppingAServerDropsItAndAnEmptiedProject)
{
    ModelRig rig;
    const DevServer web = server(10, QStringLiteral("web"));
    const DevServer api = server(11, QStringLiteral("api"));
    const DevServer blog = server(12, QStringLiteral("blog"));
    Tick tick = tickAt(1000);
    tick.projects = QList<DevProject>{{QStringLiteral("shop"), {web, api}}, {QStringLiteral("blog"), {blog}}};
    rig.model->apply(tick);

    // The blog project loses its only server and must vanish. Stopping web leaves api, so shop
    // stays.
    rig.model->stop(blog);
    rig.model->stop(web);
    EXPECT_EQ(rig.model->projects(), (QList<DevProject>{{QStringLiteral("shop"), {api}}}));
    ASSERT_EQ(rig.stoppedServers.size(), 2u);
    // The second recorded stop is web's, with pid 10 and start time 10 as built by server().
    EXPECT_EQ(rig.stoppedServers[1], std::make_pair(qint32(10), Date::fromSecondsSince1970(10)));
}

TEST(AppModel, CadenceFollowsWindowVisibility)
{
    ModelRig rig;
    rig.model->wake(); // already watched: nothing to do
    EXPECT_EQ(rig.timer->schedules.size(), 1u);

    // A hidden window is noticed by the next pass, which switches to the hidden schedule and stops
    // watching the sampler.
    rig.visible = false;
    rig.pass();
    ASSERT_EQ(rig.timer->schedules.size(), 2u);
    EXPECT_EQ(rig.timer->schedules.back(), (HandTimer::Schedule{10, 10, 2}));
    EXPECT_FALSE(rig.samplerWatched());
    rig.pass(10);
    EXPECT_EQ(rig.timer->schedules.size(), 2u); // unchanged visibility does not reschedule

    rig.model->wake();
    // wake() restores the cadence set at construction and watches the sampler again.
    EXPECT_EQ(rig.timer->schedules.back(), (HandTimer::Schedule{0, 2.0, 0.2}));
    EXPECT_TRUE(rig.samplerWatched());

    // A window that appears without wake() is noticed by the next pass.
    rig.visible = false;
    rig.pass();
    rig.visible = true;
    rig.pass(10);
    // This schedule differs from the one wake() sets only in its first field. The window was
    // noticed by a pass, not by wake().
    EXPECT_EQ(rig.timer->schedules.back(), (HandTimer::Schedule{0.2, 2.0, 0.2}));
    EXPECT_TRUE(rig.model->isWatched());
}

TEST(AppModel, StartupItemsAreRescannedAndRemovedOffTheMainThread)
{
    ModelRig rig;
    StartupItem item;
    item.label = QStringLiteral("sync");
    item.filePath = QStringLiteral("/home/u/.config/autostart/sync.desktop");
    rig.machine.startupItems = {item};
    // The rescan runs off the main thread and publishes through the main executor, so the list
    // stays empty until runPending().
    rig.model->rescanStartupItems();
    EXPECT_TRUE(rig.model->startupItems().isEmpty()); // published on the main thread
    rig.main.runPending();
    EXPECT_EQ(rig.model->startupItems(), QList<StartupItem>{item});

    rig.machine.startupItems.clear();
    // The machine's items were cleared first, so the empty list afterwards shows that a rescan
    // follows the removal.
    rig.model->remove(item);
    rig.main.runPending();
    EXPECT_EQ(rig.removedStartupItems, QList<QString>{item.filePath});
    EXPECT_TRUE(rig.model->startupItems().isEmpty());
    // The rescan and the removal each count as one user-initiated run.
    EXPECT_EQ(rig.userInitiatedRuns, 2);
}

TEST(AppModel, PassesPostedAfterTheModelIsGoneDoNothing)
{
    ModelRig rig;
    rig.machine.clock.advance(2);
    // Firing the timer posts the pass to the main executor. The model is destroyed before that job
    // runs.
    rig.timer->fire();
    rig.model.reset();
    // The one posted job still runs, and it must do nothing once the model is gone.
    EXPECT_EQ(rig.main.runPending(), 1);
}
