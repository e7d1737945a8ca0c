#include "ModelRig.h"
#include "app/App/Wiring/MachineParts.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orvalis;
using namespace orvalis::test;

// The machine's own readers for three passes. The clock moves a minute per pass so the history
// finishes (and writes) a minute; the real passes are a quarter second apart.
TEST(LiveLoop, ThreePassesOverThisMachineFillTheSnapshotAndTheHistory)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.conf")));
    FakeClock clock(Date::fromSecondsSince1970(1'700'000'000));
    ManualExecutor main;
    HandTimer* timer = nullptr;

    AppModel::Environment env;
    env.settings = &settings;
    env.clock = &clock;
    env.mainExecutor = &main;
    env.historyPath = dir.filePath(QStringLiteral("history.sqlite"));
    env.timer = [&timer](SerialQueue& queue, std::function<void()> handler) {
        auto made = std::make_unique<HandTimer>(queue, std::move(handler));
        timer = made.get();
        return made;
    };
    env.windowVisible = [] { return true; };
    AppModel model(machineEnvironment(std::move(env)));

    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            clock.advance(60);
        }
        timer->fire();
        main.runPending();
    }

    const SystemSnapshot& snapshot = model.snapshot();
    EXPECT_TRUE(model.hasSample());
    EXPECT_EQ(snapshot.date, clock.now());
    EXPECT_GE(snapshot.cpu.total, 0);
    EXPECT_LE(snapshot.cpu.total, 100);
    EXPECT_GT(snapshot.memory.total, 0u);
    EXPECT_GT(snapshot.memory.used(), 0u);
    EXPECT_LE(snapshot.memory.used(), snapshot.memory.total);
    EXPECT_FALSE(snapshot.apps.isEmpty());
    int processes = 0;
    for (const AppUsage& app : snapshot.apps) processes += int(app.processes.size());
    EXPECT_GT(processes, 1);
    EXPECT_TRUE(model.totals() == Totals{} || model.totals().cpuToday.value_or(0) >= 0);
    EXPECT_EQ(model.live().value(Metric::cpu).size(), 2);

    // The second pass's minute was written when the third pass started a new one.
    const QList<double> memory = model.history().recent(Metric::memory, 10);
    ASSERT_EQ(memory.size(), 1);
    EXPECT_GT(memory.first(), 0);
}
