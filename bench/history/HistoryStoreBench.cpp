// Thirty days of minutes with app rows, built once, then the queries the metric pages run on it
// and the cost of recording one minute at the 2-second cadence. Each is measured twice in the
// same run: reading the minutes only (the baseline) and with the hourly summaries, which a file
// written before them gets built once when it is opened (that time is reported too).
#include "app/Core/History/HistoryStore.h"
#include "app/Core/History/SqliteDatabase.h"
#include "platform/fake/FakeClock.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace orvalis;

namespace {

constexpr int64_t days30Minutes = 43'200;
constexpr int appPool = 60;
constexpr int appRowsPerMinute = 30;
constexpr int appsPerSample = 40;
constexpr double start = 1'700'000'000 - 1'700'000'000 % 60;

struct Fixture {
    QTemporaryDir dir;
    FakeClock clock{Date::fromSecondsSince1970(start + days30Minutes * 60)};
    std::unique_ptr<HistoryStore> store;
    double megabytes = 0;
    double buildSeconds = 0;

    explicit Fixture(bool summaries)
    {
        const QString path = dir.filePath("history.sqlite");
        // The minute tables as a file from before the summaries has them.
        HistoryStore(clock, path, false).recent(Metric::cpu, 1);
        fill(path);
        QElapsedTimer timer;
        timer.start();
        store = std::make_unique<HistoryStore>(clock, path, summaries);
        while (summaries && !store->summariesBuilt()) {
        }
        buildSeconds = double(timer.nsecsElapsed()) / 1e9;
        megabytes = double(QFileInfo(path).size() + QFileInfo(path + "-wal").size()) / (1024.0 * 1024.0);
    }

    static void fill(const QString& path)
    {
        SqliteDatabase db;
        db.open(path, 5000);
        db.exec("BEGIN");
        for (int64_t m = 1; m <= days30Minutes; ++m) {
            const int64_t ts = int64_t(start) + m * 60;
            auto row = db.query("INSERT INTO system VALUES(?,?,?,?,?,?,?,?,?)");
            row.bind(1, ts).bind(2, double(m % 100)).bind(3, 8e9 + double(m % 1000) * 1e6).bind(4, 2e6);
            row.bind(5, 3e5).bind(6, 12.0).bind(7, 9.5).bind(8, 1e6).bind(9, double(70 + m % 30));
            row.run();
            for (int i = 0; i < appRowsPerMinute; ++i) {
                const int app = int((m + i * 7) % appPool);
                const QString key = QStringLiteral("/opt/App%1.app").arg(app);
                auto appRow = db.query("INSERT INTO apps VALUES(?,?,?,?,?,?,?,?,?,?,?)");
                appRow.bind(1, ts).bind(2, key).bind(3, QStringLiteral("App %1").arg(app)).bind(4, key);
                for (int c = 0; c < 7; ++c) appRow.bind(5 + c, double((app + c + m) % 50));
                appRow.run();
            }
        }
        db.exec("COMMIT");
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
};

// Argument 0: the minutes only; 1: with the hourly summaries.
Fixture& fixture(const benchmark::State& state)
{
    static Fixture minutesOnly(false);
    static Fixture summarised(true);
    return state.range(0) ? summarised : minutesOnly;
}

void BM_Series30Days(benchmark::State& state)
{
    auto& f = fixture(state);
    for (auto _ : state) benchmark::DoNotOptimize(f.store->series(Metric::cpu, HistoryRange::d30));
    state.counters["points"] = double(f.store->series(Metric::cpu, HistoryRange::d30).size());
    state.counters["database_MiB"] = f.megabytes;
    state.counters["summaries_built_s"] = f.buildSeconds;
}
BENCHMARK(BM_Series30Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Series7Days(benchmark::State& state)
{
    auto& f = fixture(state);
    for (auto _ : state) benchmark::DoNotOptimize(f.store->series(Metric::memory, HistoryRange::d7));
}
BENCHMARK(BM_Series7Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TopApps30Days(benchmark::State& state)
{
    auto& f = fixture(state);
    for (auto _ : state) benchmark::DoNotOptimize(f.store->topApps(Metric::memory, HistoryRange::d30, 10));
}
BENCHMARK(BM_TopApps30Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TopApps24Hours(benchmark::State& state)
{
    auto& f = fixture(state);
    for (auto _ : state) benchmark::DoNotOptimize(f.store->topApps(Metric::cpu, HistoryRange::h24, 10));
}
BENCHMARK(BM_TopApps24Hours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Thirty samples of 40 apps each, then the first sample of the next minute writes the minute.
void BM_RecordOneMinute(benchmark::State& state)
{
    auto& f = fixture(state);
    SystemSnapshot sample = SystemSnapshot::empty(f.clock.now());
    for (int i = 0; i < appsPerSample; ++i) {
        ProcessUsage process;
        process.cpu = i;
        process.memory = quint64(i + 1) << 24;
        process.diskWrite = i * 100.0;
        process.netIn = i * 10.0;
        process.power = i * 0.1;
        sample.apps.append(AppUsage{QStringLiteral("proc:app%1").arg(i), QStringLiteral("app%1").arg(i),
                                    std::nullopt, std::nullopt, {process}});
    }
    double next = f.clock.now().secondsSince1970;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) {
            sample.date = Date::fromSecondsSince1970(next);
            sample.cpu.total = i;
            f.store->record(sample, 90);
            next += 2;
        }
        f.store->recent(Metric::cpu, 1); // waits until the queue has written the minute
    }
}
BENCHMARK(BM_RecordOneMinute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
