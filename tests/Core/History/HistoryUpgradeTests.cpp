#include "app/Core/History/AppRowsUpgrade.h"
#include "tests/Core/History/HistorySamples.h"
#include "tests/Core/History/HistoryStoreFixture.h"
#include "tests/Core/History/LegacyHistoryFile.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <cmath>

using namespace orvalis;
using namespace orvalis::test;

namespace {

constexpr int64_t m0 = int64_t(historyMinute0);
const double nan = std::nan("");
const QString firefox = QStringLiteral("/usr/lib/firefox-esr/firefox-esr");

bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(120'000);
    while (!done())
        if (deadline.hasExpired()) return false;
    return true;
}

int64_t single(SqliteDatabase& db, const std::string& sql)
{
    return db.query(sql).singleInteger().value_or(-1);
}

// A few minutes of an older file: an app renamed between its rows, apps without a bundle, two
// apps tied and written in the order opposite to their names, unmeasured power, fractions of a
// byte, and a row outside the shorter ranges.
void fillSmallFile(SqliteDatabase& db, LegacyLayout layout)
{
    ASSERT_TRUE(createLegacyTables(db, layout));
    ASSERT_TRUE(db.exec("BEGIN"));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(db.query("INSERT INTO system(ts, cpu) VALUES(?, ?)").bind(1, m0 - 240 + 60 * i).bind(2, 10.0 * (i + 1)).run());
    ASSERT_TRUE(insertLegacyApp(db, m0 - 2 * 86'400, "proc:old", "old", "", {50}));
    ASSERT_TRUE(insertLegacyApp(db, m0 - 240, firefox, "Firefox", firefox, {10.25, 1.5e9 + 0.4, 2048.5, 100, 0, nan, 1024}));
    ASSERT_TRUE(insertLegacyApp(db, m0 - 240, "proc:make", "make", "", {3.25, 2e8, 0, 0, 0, nan, 0}));
    ASSERT_TRUE(insertLegacyApp(db, m0 - 180, firefox, "Firefox ESR", firefox, {30.5, 1.7e9, 0, 0, 0, 2.5, 0}));
    ASSERT_TRUE(insertLegacyApp(db, m0 - 120, "proc:zeta", "zeta", "", {1.5, 1e6, 0, 0, 0, nan, 0}));
    ASSERT_TRUE(insertLegacyApp(db, m0 - 120, "proc:alpha", "alpha", "", {1.5, 1e6, 0, 0, 0, nan, 0}));
    ASSERT_TRUE(db.exec("COMMIT"));
}

// What the store answered for the small file before the upgrade (memory to within half a byte).
void expectSmallFileAnswers(HistoryStore& store)
{
    EXPECT_EQ(store.recent(Metric::cpu, 60), QList<double>({10, 20, 30, 40}));
    EXPECT_EQ(store.topApps(Metric::cpu, HistoryRange::h12, 10),
              (QList<AppTotal>{{"Firefox", firefox, 10.1875}, {"make", std::nullopt, 0.8125}, {"zeta", std::nullopt, 0.375},
                               {"alpha", std::nullopt, 0.375}}));
    // Minutes without a power figure stay unmeasured: such apps rank below every number.
    EXPECT_EQ(store.topApps(Metric::energy, HistoryRange::h12, 10),
              (QList<AppTotal>{{"Firefox", firefox, 0.625}, {"make", std::nullopt, 0}, {"zeta", std::nullopt, 0},
                               {"alpha", std::nullopt, 0}}));
    EXPECT_EQ(store.topApps(Metric::cpu, HistoryRange::d30, 1), (QList<AppTotal>{{"old", std::nullopt, 12.5}}));
    const auto memory = store.topApps(Metric::memory, HistoryRange::h12, 2);
    ASSERT_EQ(memory.size(), 2);
    EXPECT_NEAR(memory[0].value, 8e8 + 0.1, 0.5);
    EXPECT_NEAR(memory[1].value, 5e7, 0.5);
    const auto disk = store.topApps(Metric::disk, HistoryRange::h12, 1);
    ASSERT_EQ(disk.size(), 1);
    EXPECT_NEAR(disk[0].value, 2048.5 / 4, 0.5 / 4);
}

class HistoryUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("history.sqlite");
        clock.setNow(Date::fromSecondsSince1970(historyMinute0 + 600));
        ASSERT_TRUE(raw.open(path, 5000));
    }

    QTemporaryDir dir;
    QString path;
    FakeClock clock;
    SqliteDatabase raw;
};

TEST_F(HistoryUpgradeTest, AnOlderFileAnswersAsBeforeOnceItsAppRowsAreMoved)
{
    for (LegacyLayout layout : {LegacyLayout::firstRelease, LegacyLayout::hourlySummaries}) {
        SCOPED_TRACE(int(layout));
        QTemporaryDir folder;
        const QString file = folder.filePath("history.sqlite");
        {
            SqliteDatabase db;
            ASSERT_TRUE(db.open(file, 5000));
            fillSmallFile(db, layout);
            if (HasFatalFailure()) return;
        }
        HistoryStore store(clock, file);
        ASSERT_TRUE(waitUntil([&] { return store.summariesBuilt(); }));
        EXPECT_FALSE(store.upgradePending());
        EXPECT_EQ(store.problem(), std::nullopt);
        expectSmallFileAnswers(store);
        // Read from the minutes alone, the same.
        HistoryStore minutesOnly(clock, file, false);
        expectSmallFileAnswers(minutesOnly);

        SqliteDatabase db;
        ASSERT_TRUE(db.open(file, 5000));
        EXPECT_EQ(single(db, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('apps', 'apps_ts', 'app_hours_insert', "
                             "'app_hours_delete')"),
                  0);
        EXPECT_EQ(single(db, "SELECT COUNT(*) FROM app_minutes"), 6);
        EXPECT_EQ(single(db, "SELECT COUNT(*) FROM app_names"), 6); // Firefox under two names
    }
}

TEST_F(HistoryUpgradeTest, AQuitHalfwayLeavesAFileThatIsReadWholeAndUpgradedOnTheNextOpening)
{
    // The tables the upgrade moves rows into, as the store creates them on opening.
    HistoryStore(clock, path, false).recent(Metric::cpu, 1);
    fillSmallFile(raw, LegacyLayout::hourlySummaries);
    if (HasFatalFailure()) return;
    {
        // One day moved (the row two days back), then the app quits.
        SqliteDatabase first;
        ASSERT_TRUE(first.open(path, 5000));
        AppRowsUpgrade upgrade(first);
        ASSERT_TRUE(upgrade.start());
        ASSERT_TRUE(upgrade.step());
    }
    EXPECT_EQ(single(raw, "SELECT COUNT(*) FROM app_minutes"), 1);
    EXPECT_EQ(single(raw, "SELECT COUNT(*) FROM apps"), 5);

    HistoryStore store(clock, path);
    // Whether or not the rest has moved by now, every row counts exactly once.
    expectSmallFileAnswers(store);
    ASSERT_TRUE(waitUntil([&] { return store.summariesBuilt(); }));
    expectSmallFileAnswers(store);
    auto check = raw.query("PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.text(0), "ok");
}

TEST_F(HistoryUpgradeTest, ClosingDuringTheUpgradeLeavesTheRestForTheNextOpening)
{
    // A day per step: closing must not wait for all 29 (a quit would hang for the whole upgrade).
    ASSERT_TRUE(createLegacyTables(raw, LegacyLayout::firstRelease));
    ASSERT_TRUE(raw.exec("BEGIN"));
    const int64_t rows = 29 * 1440;
    for (int64_t i = 0; i < rows; ++i)
        ASSERT_TRUE(insertLegacyApp(raw, m0 - 60 * (rows - i), "proc:make", "make", "", {double(i % 7)}));
    ASSERT_TRUE(raw.exec("COMMIT"));

    HistoryStore(clock, path).recent(Metric::cpu, 1);
    EXPECT_GT(single(raw, "SELECT COUNT(*) FROM apps"), 0);
    EXPECT_EQ(single(raw, "SELECT COUNT(*) FROM apps") + single(raw, "SELECT COUNT(*) FROM app_minutes"), rows);

    HistoryStore store(clock, path);
    ASSERT_TRUE(waitUntil([&] { return !store.upgradePending(); }));
    EXPECT_EQ(single(raw, "SELECT COUNT(*) FROM app_minutes"), rows);
}

TEST_F(HistoryUpgradeTest, MinutesRecordedDuringTheUpgradeAreKeptAndTheFileShrinks)
{
    // Four days of ten apps a minute: several steps, and a file worth shrinking.
    ASSERT_TRUE(createLegacyTables(raw, LegacyLayout::hourlySummaries));
    ASSERT_TRUE(raw.exec("BEGIN"));
    const int64_t first = m0 - 4 * 86'400;
    for (int64_t ts = first; ts < m0; ts += 60) {
        ASSERT_TRUE(raw.query("INSERT INTO system(ts, cpu) VALUES(?, 1)").bind(1, ts).run());
        for (int app = 0; app < 10; ++app) {
            const QString key = QStringLiteral("/home/user/.local/share/JetBrains/Toolbox/apps/tool-%1/bin/java").arg(app);
            ASSERT_TRUE(insertLegacyApp(raw, ts, key, QStringLiteral("Tool %1").arg(app), key, {double(app), 1e8}));
        }
    }
    ASSERT_TRUE(raw.exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE);"));
    const qint64 before = QFileInfo(path).size();

    setCpuCoresForTesting(4);
    clock.setNow(Date::fromSecondsSince1970(historyMinute0 + 300));
    HistoryStore store(clock, path);
    for (int minute = 0; minute <= 3; ++minute)
        store.record(historySample(historyMinute0 + 60 * minute + 1, 5, {historyApp("proc:new", 8, 1 << 20)}), 90);
    ASSERT_TRUE(waitUntil([&] { return store.summariesBuilt(); }));
    setCpuCoresForTesting(0);

    // 5760 minutes before, 3 written during the upgrade.
    const int64_t minutes = 5760 + 3;
    EXPECT_EQ(single(raw, "SELECT COUNT(*) FROM app_minutes"), 5760 * 10 + 3);
    const auto top = store.topApps(Metric::cpu, HistoryRange::d30, 20);
    ASSERT_EQ(top.size(), 11);
    EXPECT_EQ(top[0].name, "Tool 9");
    EXPECT_DOUBLE_EQ(top[0].value, 9.0 * 5760 / minutes);
    const auto fresh = std::find_if(top.begin(), top.end(), [](const AppTotal& app) { return app.name == "PROC:NEW"; });
    ASSERT_NE(fresh, top.end());
    EXPECT_DOUBLE_EQ(fresh->value, 2.0 * 3 / minutes);

    ASSERT_TRUE(raw.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 after = QFileInfo(path).size();
    EXPECT_LT(after * 3, before) << before << " -> " << after;
    EXPECT_LT(single(raw, "PRAGMA freelist_count") * 4, single(raw, "PRAGMA page_count"));
}

} // namespace
