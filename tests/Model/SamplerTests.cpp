#include "ModelRig.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvalis;
using namespace orvalis::test;

namespace {

struct SamplerRig {
    QTemporaryDir dir;
    ScriptedMachine machine;
    HistoryStore history{machine.clock, dir.filePath(QStringLiteral("history.sqlite"))};
    Sampler sampler{history, machine.parts()};

    Tick pass(double seconds)
    {
        machine.clock.advance(seconds);
        return sampler.queue().syncResult([this] { return sampler.tick(); });
    }
};

} // namespace

TEST(Sampler, GatedReadersRunFirstTimeThenByTheirThresholds)
{
    struct Case {
        bool watched;
        double cadence;
        double duration;
        int sensors;
        int peripherals;
    };
    // Watched: sensors and servers every 6 s, peripherals every 120 s; otherwise 30 s and 600 s.
    // Startup items are scanned once in either (1800 s).
    for (const Case& c : {Case{true, 2, 120, 21, 2}, Case{false, 10, 600, 21, 2}}) {
        SamplerRig rig;
        rig.sampler.postWatched(c.watched);
        rig.pass(0);
        for (double t = c.cadence; t <= c.duration; t += c.cadence) rig.pass(c.cadence);
        EXPECT_EQ(rig.machine.calls.sensors, c.sensors) << c.watched;
        EXPECT_EQ(rig.machine.calls.devScan, c.sensors) << c.watched;
        EXPECT_EQ(rig.machine.calls.peripherals, c.peripherals) << c.watched;
        EXPECT_EQ(rig.machine.calls.startup, 1) << c.watched;
    }
}

TEST(Sampler, OptionalPartsArePresentOnlyWhenTheirStepRan)
{
    SamplerRig rig;
    const Tick first = rig.pass(0);
    EXPECT_TRUE(first.sensors && first.projects && first.peripherals && first.startupItems);
    const Tick second = rig.pass(2);
    EXPECT_FALSE(second.sensors || second.projects || second.peripherals || second.startupItems);

    // A part this machine lacks leaves its field absent even when its gate opens.
    QTemporaryDir dir;
    HistoryStore history(rig.machine.clock, dir.filePath(QStringLiteral("h.sqlite")));
    SamplerParts parts = rig.machine.parts();
    parts.readSensors = nullptr;
    Sampler bare(history, parts);
    EXPECT_FALSE(bare.queue().syncResult([&] { return bare.tick(); }).sensors.has_value());
}

TEST(Sampler, FirstPassJudgesNothingLaterPassesFeedHistoryAlertsAndTotals)
{
    SamplerRig rig;
    HealthAlert busy;
    busy.title = QStringLiteral("busy");
    rig.machine.alertsToRaise = {busy};
    const Tick first = rig.pass(0);
    EXPECT_EQ(rig.machine.calls.alerts + rig.machine.calls.weekly, 0);
    EXPECT_FALSE(first.totals.has_value());
    EXPECT_TRUE(first.alerts.isEmpty());

    const Tick second = rig.pass(2);
    EXPECT_EQ(rig.machine.calls.alerts, 1);
    EXPECT_EQ(rig.machine.calls.weekly, 1);
    EXPECT_TRUE(second.totals.has_value());
    ASSERT_EQ(second.alerts.size(), 1);

    const Tick third = rig.pass(58);
    EXPECT_FALSE(third.totals.has_value()); // 58 s after the last totals
    EXPECT_TRUE(rig.pass(2).totals.has_value());
    EXPECT_EQ(rig.machine.calls.weekly, 1);
    rig.pass(540);
    EXPECT_EQ(rig.machine.calls.weekly, 2);
    EXPECT_EQ(rig.sampler.queue().syncResult([&] { return rig.sampler.count(); }), 5);
}

TEST(Sampler, ServerScanSeesTheFirstProcessOfEachPidAndProcessesGetLastScansPorts)
{
    SamplerRig rig;
    const auto process = [](qint32 pid, const char* name) {
        ProcessUsage p;
        p.pid = pid;
        p.name = QString::fromLatin1(name);
        return p;
    };
    AppUsage node;
    node.processes = {process(7, "node")};
    AppUsage copy;
    copy.processes = {process(7, "copy"), process(8, "vite")};
    rig.machine.apps = {node, copy};
    rig.machine.ports = {{7, {3000}}};
    rig.pass(0);
    EXPECT_EQ(rig.machine.processesSeenByScan.size(), 2);
    EXPECT_EQ(rig.machine.processesSeenByScan.value(7).name, QStringLiteral("node"));
    EXPECT_EQ(rig.machine.portsSeenByProcesses, (QHash<qint32, QList<int>>{{7, {3000}}}));
}

TEST(Sampler, TenMinuteMeanIsTheHistorysAtEveryPass)
{
    // The mean a pass hands on must be what the history gives for the ten minutes before it,
    // even though it is asked for only when the minutes can have changed. Cadences that put
    // passes on and just after minute boundaries, and a wall clock that steps back, included.
    struct Case {
        double cadence;
        double start; // seconds past a whole minute
    };
    for (const Case& c : {Case{10, 0}, Case{10, 0.5}, Case{2, 59}, Case{7.3, 0.4}}) {
        SamplerRig rig;
        rig.machine.clock.setNow(Date::fromSecondsSince1970(1'700'000'040 + c.start));
        rig.pass(0);
        int matched = 0;
        for (int i = 1; i * c.cadence <= 1500; ++i) {
            if (i == 100) rig.machine.clock.advance(-300);
            rig.machine.cpu = double(i % 17) * 5;
            const Tick tick = rig.pass(c.cadence);
            const Date now = rig.machine.clock.now();
            // Until the history covers enough minutes there is no mean, and none is made up.
            const std::optional<double> truth = rig.history.average(
                Metric::cpu, now.addingSeconds(-Sampler::tenMinutes), Sampler::tenMinuteAverageMinimumMinutes);
            ASSERT_EQ(tick.cpuTenMinuteAverage, truth) << c.cadence << " pass " << i;
            if (truth) ++matched;
        }
        EXPECT_GT(matched, 0) << c.cadence; // the history did fill
    }
}

TEST(Sampler, AQuitCutsThePassInFlightShortAndNothingOfItIsRecorded)
{
    SamplerRig rig;
    rig.pass(0);
    // A process pass that would run for a minute, checking between processes whether to stop.
    std::atomic<bool> slow{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    SamplerParts parts = rig.machine.parts();
    parts.sampleProcesses = [&](const QHash<qint32, QList<int>>&) {
        started = true;
        for (int process = 0; slow && process < 60'000 && !stop; ++process)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return QList<AppUsage>{};
    };
    parts.abandonPasses = [&] { stop = true; };
    Sampler sampler(rig.history, parts);
    sampler.queue().syncResult([&] { return sampler.tick(); }); // the first pass records nothing anyway

    slow = true;
    started = false;
    std::atomic<bool> done{false};
    Tick cut;
    sampler.queue().async([&] {
        cut = sampler.tick();
        done = true;
    });
    QElapsedTimer waiting;
    waiting.start();
    while (!started && waiting.elapsed() < 30'000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(started);
    QElapsedTimer stopping;
    stopping.start();
    sampler.abandonPasses();
    while (!done && stopping.elapsed() < 10'000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_FALSE(cut.totals.has_value());
    EXPECT_EQ(rig.machine.calls.alerts, 0);
    // Later passes do nothing at all.
    started = false;
    sampler.queue().syncResult([&] { return sampler.tick(); });
    EXPECT_FALSE(started);
    EXPECT_EQ(sampler.queue().syncResult([&] { return sampler.count(); }), 1);
}

TEST(Sampler, NewSocketsAreSearchedOnlyWhileWatchedOrWhenANetworkAlertMayCome)
{
    struct Case {
        bool watched;
        bool alertPossible;
        bool searched;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        SamplerRig rig;
        SamplerParts parts = rig.machine.parts();
        std::optional<bool> searched;
        parts.searchSocketOwners = [&](bool search) { searched = search; };
        parts.networkAlertPossible = [&](const SystemSnapshot&) { return c.alertPossible; };
        Sampler sampler(rig.history, parts);
        sampler.postWatched(c.watched);
        sampler.queue().syncResult([&] { return sampler.tick(); });
        EXPECT_EQ(searched, c.searched) << c.watched << c.alertPossible;
    }
}
