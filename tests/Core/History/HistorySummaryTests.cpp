#include "app/Core/History/HistoryStore.h"
#include "app/Core/History/HourlySummaries.h"
#include "app/Core/History/SqliteDatabase.h"
#include "app/Core/Values/CpuCores.h"
#include "platform/fake/FakeClock.h"
#include "tests/Core/History/HistorySamples.h"
#include "tests/Core/History/HistoryStoreFixture.h"
#include "tests/Core/History/LegacyHistoryFile.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace orvalis;
using orvalis::test::historyApp;
using orvalis::test::historySample;

namespace {

constexpr int64_t monthStart = 1'700'000'040; // a whole minute, 40 minutes into an hour
constexpr int64_t minutes = 31 * 1440;

bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

// A month of minutes straight into the tables of a file written before the summaries and the
// app_names table: some minutes missing, some values NULL, apps coming and going and renamed
// over time.
void fillMonth(const QString& path, std::mt19937& random)
{
    SqliteDatabase db;
    ASSERT_TRUE(db.open(path, 5000));
    ASSERT_TRUE(orvalis::test::createLegacyTables(db, orvalis::test::LegacyLayout::firstRelease));
    ASSERT_TRUE(db.exec("ALTER TABLE system ADD COLUMN score REAL"));
    std::uniform_real_distribution<double> unit(0, 1);
    const auto value = [&](double scale) { return unit(random) < 0.03 ? std::nan("") : unit(random) * scale; };
    const double scales[] = {100, 16e9, 5e7, 2e7, 100, 40, 3e7};
    ASSERT_TRUE(db.exec("BEGIN"));
    for (int64_t m = 0; m < minutes; ++m) {
        if (unit(random) < 0.2) continue;
        const int64_t ts = monthStart + m * 60;
        auto row = db.query("INSERT INTO system VALUES(?,?,?,?,?,?,?,?,?)");
        row.bind(1, ts);
        for (int c = 0; c < 7; ++c) row.bind(2 + c, value(scales[c]));
        row.bind(9, value(100));
        ASSERT_TRUE(row.run());
        for (int app = 0; app < 12; ++app) {
            if (unit(random) < 0.6) continue;
            const QString key = QStringLiteral("/opt/app%1.desktop").arg(app);
            auto appRow = db.query("INSERT INTO apps VALUES(?,?,?,?,?,?,?,?,?,?,?)");
            appRow.bind(1, ts).bind(2, key).bind(3, QStringLiteral("App %1 v%2").arg(app).arg(m / 5000));
            appRow.bind(4, app % 3 == 0 ? QString() : key);
            for (int c = 0; c < 7; ++c) appRow.bind(5 + c, value(scales[c]));
            ASSERT_TRUE(appRow.run());
        }
    }
    ASSERT_TRUE(db.exec("COMMIT"));
}

void expectSameAnswers(HistoryStore& summarised, HistoryStore& minutesOnly, const char* when)
{
    for (const HistoryRange range : {HistoryRange::h12, HistoryRange::h24, HistoryRange::d7, HistoryRange::d30}) {
        for (const Metric metric : allCases<Metric>()) {
            const QString what = QStringLiteral("%1 %2 %3").arg(when, rawValue(range), rawValue(metric));
            const QList<HistoryPoint> expected = minutesOnly.series(metric, range);
            const QList<HistoryPoint> actual = summarised.series(metric, range);
            ASSERT_EQ(actual.size(), expected.size()) << what.toStdString();
            ASSERT_FALSE(expected.isEmpty());
            for (qsizetype i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(actual[i].date, expected[i].date) << what.toStdString() << " point " << i;
                EXPECT_TRUE(near(actual[i].value, expected[i].value)) << what.toStdString() << " point " << i;
            }
            const QList<AppTotal> expectedApps = minutesOnly.topApps(metric, range, 10);
            const QList<AppTotal> actualApps = summarised.topApps(metric, range, 10);
            ASSERT_EQ(actualApps.size(), expectedApps.size()) << what.toStdString();
            for (qsizetype i = 0; i < expectedApps.size(); ++i) {
                EXPECT_EQ(actualApps[i].name, expectedApps[i].name) << what.toStdString() << " app " << i;
                EXPECT_EQ(actualApps[i].bundlePath, expectedApps[i].bundlePath) << what.toStdString();
                EXPECT_TRUE(near(actualApps[i].value, expectedApps[i].value)) << what.toStdString() << " app " << i;
            }
        }
    }
}

bool waitForSummaries(HistoryStore& store)
{
    QDeadlineTimer deadline(120'000);
    while (!store.summariesBuilt())
        if (deadline.hasExpired()) return false;
    return true;
}

// The summaries start from the oldest stored minute; an empty table must not read as a minute
// in 1970, or the first build walks every hour since.
TEST(SqliteQuery, SingleValuesOfEmptyAggregatesAreMissingNotZero)
{
    QTemporaryDir dir;
    SqliteDatabase db;
    ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("values.sqlite")), 0));
    ASSERT_TRUE(db.exec("CREATE TABLE t(ts INTEGER, v REAL);"));
    EXPECT_EQ(db.query("SELECT MIN(ts) FROM t").singleInteger(), std::nullopt);
    EXPECT_EQ(db.query("SELECT AVG(v) FROM t").singleReal(), std::nullopt);
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM t").singleInteger(), 0);
    EXPECT_EQ(db.query("SELECT ts FROM t").singleInteger(), std::nullopt);
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(0, 0.5), (60, NULL);"));
    EXPECT_EQ(db.query("SELECT MIN(ts) FROM t").singleInteger(), 0);
    EXPECT_EQ(db.query("SELECT MAX(ts) FROM t").singleInteger(), 60);
    EXPECT_EQ(db.query("SELECT AVG(v) FROM t").singleReal(), 0.5);
}

// A file that stays locked (or cannot be written) must not keep the history queue spinning.
TEST(HistorySummaries, ABuildOnAFileThatStaysLockedStops)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    FakeClock clock(Date::fromSecondsSince1970(double(monthStart)));
    HistoryStore(clock, path, false).recent(Metric::cpu, 1);
    SqliteDatabase db;
    ASSERT_TRUE(db.open(path, 0));
    ASSERT_TRUE(db.exec(("INSERT INTO system(ts, cpu) VALUES(" + std::to_string(monthStart) + ", 5)").c_str()));
    HourlySummaries summaries(db);
    ASSERT_TRUE(summaries.prepare());
    SqliteDatabase locker;
    ASSERT_TRUE(locker.open(path, 0));
    ASSERT_TRUE(locker.exec("BEGIN IMMEDIATE"));
    int steps = 0;
    while (summaries.buildNextDay()) ASSERT_LT(++steps, HourlySummaries::triesPerOpening);
    EXPECT_FALSE(summaries.isBuilt());
    ASSERT_TRUE(locker.exec("ROLLBACK"));
}

TEST(HistorySummaries, RangeQueriesAnswerAsTheMinutesDo)
{
    setCpuCoresForTesting(4);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    FakeClock clock(Date::fromSecondsSince1970(double(monthStart + minutes * 60 - 1234)));
    std::mt19937 random(20240601);
    fillMonth(path, random);
    if (HasFatalFailure()) return;

    // A file from before the summaries gets its app rows moved and then the summaries built in
    // the background. The app opens one store; a second one opened meanwhile would wait for the
    // first's steps with a short lock timeout and, on a loaded machine, leave its own for later.
    auto summarised = std::make_unique<HistoryStore>(clock, path);
    ASSERT_TRUE(waitForSummaries(*summarised));
    HistoryStore minutesOnly(clock, path, false);
    expectSameAnswers(*summarised, minutesOnly, "built");

    // New minutes, a minute written again after the clock stepped back, and a row from another
    // writer keep the summaries in step.
    double second = double(monthStart + minutes * 60);
    for (int i = 0; i < 4; ++i, second += 61) {
        clock.setNow(Date::fromSecondsSince1970(second));
        summarised->record(historySample(second, 10 + i, {historyApp("proc:late", 30.0 * i, 1u << 20)}), 80);
    }
    summarised->record(historySample(second - 200, 99, {historyApp("proc:late", 250, 1u << 22)}), 70);
    summarised->record(historySample(second + 60, 1), 70);
    // The other connection reads only what the store's queue has committed.
    summarised->recent(Metric::cpu, 1);
    {
        SqliteDatabase other;
        ASSERT_TRUE(other.open(path, 5000));
        ASSERT_TRUE(orvalis::test::insertAppRow(other, int64_t(second), QStringLiteral("proc:other"),
                                                QStringLiteral("other"), QString(), 70.0));
    }
    clock.setNow(Date::fromSecondsSince1970(second + 200));
    expectSameAnswers(*summarised, minutesOnly, "written");

    // Reopened, the file is known to be summarised.
    summarised = std::make_unique<HistoryStore>(clock, path);
    EXPECT_TRUE(summarised->summariesBuilt());
    expectSameAnswers(*summarised, minutesOnly, "reopened");
    setCpuCoresForTesting(0);
}

} // namespace
