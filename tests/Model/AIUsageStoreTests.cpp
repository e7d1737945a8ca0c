/*
 * Tests the store that scans local AI usage logs off the main thread and raises plan-limit alerts.
 * A scripted reader stands in for the logs: the test sets the plan window, counts scans and can
 * hold a scan open on a gate. StoreRig builds the store with a fake clock, a manual main executor,
 * a fake notification centre and on-disk settings; scan() calls refresh and then runs the
 * main-thread work the scan posts, after which the published summary and alerts are checked. Alert
 * marks are kept in settings, so they outlast the store and its settings being rebuilt from the
 * same file.
 */
#include "app/Model/AIUsageStore.h"
#include "app/Model/AppModel.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeNotificationCenter.h"
#include "platform/fake/ManualExecutor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

namespace orvalis {
namespace {

// One hour in seconds, for addingSeconds.
constexpr double hour = 3600;

// The sampling loop stays still, so the main thread runs only the store's work.
class StillTimer final : public SamplingTimer {
public:
    // Ignores every call, so no sampling runs.
    void schedule(double, double, double) override {}
};

// A log reader whose plan limits the test sets; it counts its scans and can hold one open.
struct ScriptedReader {
    std::mutex mutex;
    std::optional<AICodexLimits> limits;
    std::atomic<int> scans{0};
    std::optional<std::shared_future<void>> gate;
    std::promise<void> started;

    // Returns the scan and summary callbacks the store gets on each open; the scan may run off the
    // main thread, so gate and limits are read under the mutex.
    AIUsageStore::Reader reader()
    {
        return {[this](Date) {
                    ++scans;
                    std::optional<std::shared_future<void>> wait;
                    {
                        std::lock_guard lock(mutex);
                        // The gate is copied under the lock and waited on without it, so waiting
                        // never holds the mutex the test needs.
                        wait = gate;
                    }
                    if (wait) {
                        // Tells the test the scan is in the reader; a promise can be set only
                        // once, so the gate must be cleared before a later scan.
                        started.set_value();
                        wait->wait();
                    }
                    // The third number is what the summary reports as lastScan->records.
                    return AIScanStats{1, 2, 3, 0, 0};
                },
                [this](int, Date now) {
                    std::lock_guard lock(mutex);
                    AIUsageSummary summary;
                    summary.codexLimits = limits;
                    summary.updatedAt = now;
                    return summary;
                }};
    }

    void setWindow(double usedPercent, qint64 minutes, Date resetsAt)
    {
        std::lock_guard lock(mutex);
        // Only the third slot, the plan window, is filled: used percent, window length in minutes
        // and reset time.
        limits = AICodexLimits{Date{}, std::nullopt, AIPlanLimit{usedPercent, minutes, resetsAt}, std::nullopt};
    }
};

struct StoreRig {
    QTemporaryDir dir;
    // Depends on dir being declared first, as settings depends on settingsPath.
    QString settingsPath = dir.filePath(QStringLiteral("settings.conf"));
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(settingsPath);
    FakeClock clock{Date::fromSecondsSince1970(1'765'000'000)};
    ManualExecutor main;
    FakeNotificationCenter notifications;
    ScriptedReader scripted;
    int opened = 0;
    QList<HealthAlert> alerts;
    std::unique_ptr<AIUsageStore> store;

    StoreRig() { makeStore(); }

    void makeStore()
    {
        AIUsageStore::Environment env;
        // Counts how often the store asks for a reader; each open hands out callbacks on the same
        // ScriptedReader.
        env.open = [this] {
            ++opened;
            return scripted.reader();
        };
        env.settings = settings.get();
        env.notifications = &notifications;
        env.clock = &clock;
        env.mainExecutor = &main;
        store = std::make_unique<AIUsageStore>(std::move(env));
        store->setOnAlert([this](const HealthAlert& alert) { alerts.append(alert); });
    }

    // Runs the main-thread work of the scan in flight once the store's queue has posted it.
    void finishScan()
    {
        while (main.pendingCount() == 0) std::this_thread::yield();
        main.runPending();
    }

    void scan()
    {
        store->refresh();
        finishScan();
    }
};

TEST(AIUsageStore, RefreshDuringAScanIsDroppedAndTheRunningScanPublishes)
{
    StoreRig rig;
    std::promise<void> release;
    rig.scripted.gate = release.get_future().share();
    std::future<void> started = rig.scripted.started.get_future();

    rig.store->refresh();
    // isScanning turns true at refresh, before the scan callback has started.
    EXPECT_TRUE(rig.store->isScanning());
    // Waiting for started ensures the next refreshes land while the scan is inside the reader.
    started.wait();
    rig.store->refresh(); // the page coming on screen while the timer's scan runs
    rig.store->refresh();
    release.set_value();
    rig.finishScan();

    // One scan and one open: both refreshes made during the scan were dropped, not queued.
    EXPECT_EQ(rig.scripted.scans.load(), 1);
    EXPECT_EQ(rig.opened, 1);
    EXPECT_FALSE(rig.store->isScanning());
    ASSERT_TRUE(rig.store->summary().lastScan);
    EXPECT_EQ(rig.store->summary().lastScan->records, 3);
    EXPECT_EQ(rig.store->summary().updatedAt, rig.clock.now());

    // Once published, the next request scans again with the same reader.
    {
        // Cleared under the mutex the scan callback reads it with.
        std::lock_guard lock(rig.scripted.mutex);
        rig.scripted.gate.reset();
    }
    rig.scan();
    EXPECT_EQ(rig.scripted.scans.load(), 2);
    // opened stays 1, so the reader from the first open is reused.
    EXPECT_EQ(rig.opened, 1);
}

TEST(AIUsageStore, AlertsOncePerWindowWhenItReachesEightyPercent)
{
    StoreRig rig;
    const Date firstReset = rig.clock.now().addingSeconds(3 * hour);
    const Date secondReset = rig.clock.now().addingSeconds(8 * hour);
    struct Step {
        double percent;
        Date resetsAt;
        int alertsAfter;
    };
    // 79.9 stays below; reaching 80 alerts once and higher figures with the same reset time stay
    // silent; a new reset time re-arms the alert; a reset time already past never alerts.
    const Step steps[] = {
        {79.9, firstReset, 0},
        {80, firstReset, 1},
        {85, firstReset, 1},
        {95, firstReset, 1},
        {80, secondReset, 2}, // the window reset and filled up again
        {90, rig.clock.now().addingSeconds(-hour), 2}, // already reset: nothing to warn about
    };
    for (const Step& step : steps) {
        rig.scripted.setWindow(step.percent, 300, step.resetsAt);
        rig.scan();
        EXPECT_EQ(rig.alerts.size(), step.alertsAfter) << step.percent;
        EXPECT_EQ(rig.notifications.delivered().size(), step.alertsAfter) << step.percent;
    }

    const HealthAlert& alert = rig.alerts.first();
    EXPECT_EQ(alert.kind, HealthAlert::Kind::aiPlanLimit);
    EXPECT_EQ(alert.appName, QStringLiteral("Codex"));
    EXPECT_EQ(alert.bundlePath, std::nullopt);
    // 300 minutes shows as 5-hour, and the percent as a whole number.
    EXPECT_EQ(alert.title, QStringLiteral("Codex 5-hour limit at 80%"));
    EXPECT_TRUE(alert.detail.startsWith(QStringLiteral("Resets "))) << alert.detail.toStdString();
    EXPECT_TRUE(alert.detail.endsWith(QLatin1Char('.')));
    EXPECT_EQ(alert.date, rig.clock.now());
    // Each alert gets its own id.
    EXPECT_NE(alert.id, rig.alerts.last().id);
    EXPECT_EQ(rig.notifications.delivered().first().title, alert.title);
}

TEST(AIUsageStore, AWindowAlertedWhileSwitchedOffStaysMarked)
{
    StoreRig rig;
    // With the alert kind switched off nothing is shown or delivered, yet the window's reset time
    // is still stored under its length's key, so switching back on does not alert for that window.
    rig.settings->setBool(defaultsKey(HealthAlert::Kind::aiPlanLimit), false);
    const Date reset = rig.clock.now().addingSeconds(hour);
    rig.scripted.setWindow(92, 10080, reset);
    rig.scan();
    EXPECT_TRUE(rig.alerts.isEmpty());
    EXPECT_TRUE(rig.notifications.delivered().isEmpty());
    EXPECT_EQ(rig.settings->doubleValue(AIUsageStore::lastResetKey(10080)), reset.secondsSince1970);

    rig.settings->setBool(defaultsKey(HealthAlert::Kind::aiPlanLimit), true);
    rig.scan();
    EXPECT_TRUE(rig.alerts.isEmpty());
    EXPECT_TRUE(rig.notifications.delivered().isEmpty());
}

TEST(AIUsageStore, MarksSurviveARestart)
{
    StoreRig rig;
    // A reset time with a fraction that only an exact round trip keeps equal.
    const Date reset = Date::fromSecondsSince1970(1'765'012'345.123456789);
    rig.scripted.setWindow(88.5, 10080, reset);
    rig.scan();
    ASSERT_EQ(rig.alerts.size(), 1);

    rig.store.reset();
    rig.settings.reset(); // written to disk
    rig.settings = std::make_unique<Settings>(rig.settingsPath);
    rig.alerts.clear();
    rig.makeStore();
    rig.scan();
    EXPECT_TRUE(rig.alerts.isEmpty());
    // The count stays 1 from the first run, since the fake centre was kept; the rebuilt store
    // found the stored mark and sent nothing.
    EXPECT_EQ(rig.notifications.delivered().size(), 1);
}

TEST(AIUsageStore, TitleShowsTheWholePercentWithinTheWindow)
{
    struct Case {
        double percent;
        qint64 minutes;
        const char* title;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // The percent is cut to a whole number and capped at 100, so 83.7 shows 83, 99.99 shows 99,
    // and 1e30 and infinity show 100; 10080, 300 and 2880 minutes show as weekly, 5-hour and
    // 2-day.
    for (const Case& c : {Case{83.7, 10080, "Codex weekly limit at 83%"}, Case{99.99, 300, "Codex 5-hour limit at 99%"},
                          Case{1e30, 2880, "Codex 2-day limit at 100%"}, Case{infinity, 10080, "Codex weekly limit at 100%"}}) {
        EXPECT_EQ(AIUsageStore::alertTitle(AIPlanLimit{c.percent, c.minutes, Date{}}), QString::fromUtf8(c.title))
            << c.percent;
    }
}

TEST(AIUsageStore, TheAppModelRoutesItsAlertsAndStartsIt)
{
    StoreRig rig;
    AppModel::Environment env;
    env.settings = rig.settings.get();
    env.clock = &rig.clock;
    env.mainExecutor = &rig.main;
    env.historyPath = rig.dir.filePath(QStringLiteral("history.sqlite"));
    // The still timer keeps the model's sampling idle, so the main executor gets only the store's
    // work.
    env.timer = [](SerialQueue&, std::function<void()>) { return std::make_unique<StillTimer>(); };
    env.aiUsage = rig.store.get();
    AppModel model(std::move(env));
    // Building the model starts the store it is given.
    EXPECT_TRUE(rig.store->isStarted());

    rig.scripted.setWindow(81, 300, rig.clock.now().addingSeconds(hour));
    rig.scan();
    // The store's alert shows up in the model's own alert list.
    ASSERT_EQ(model.alerts().size(), 1);
    EXPECT_EQ(model.alerts().first().kind, HealthAlert::Kind::aiPlanLimit);
}

} // namespace
} // namespace orvalis
