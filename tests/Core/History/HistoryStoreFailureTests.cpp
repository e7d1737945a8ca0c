/*
 * Checks how HistoryStore copes when writing or opening fails: a write lock held by another
 * connection, a trigger that aborts partway through a minute, a writer process killed inside its
 * transaction, a path that cannot be opened and an older table without the score column. Each case
 * checks that later minutes are still written and that a failed minute leaves no partial rows and
 * no open transaction. problem() must name the file, and stderr must name it exactly once. Calls
 * to recent() come before checks because they wait for the store's pending opening and writes.
 */
#include "platform/runtime/Paths.h"
#include "tests/Core/History/HistorySamples.h"
#include "tests/Core/History/HistoryStoreFixture.h"

#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvalis;
using namespace orvalis::test;

TEST_F(HistoryStoreTest, AMinuteThatCannotBeWrittenDoesNotBlockLaterOnes)
{
    store->record(historySample(historyMinute0 + 1, 10), std::nullopt);
    // Another connection holds the write lock for longer than the store waits.
    ASSERT_TRUE(raw->exec("BEGIN IMMEDIATE"));
    testing::internal::CaptureStderr();
    // This sample starts the second minute and so finishes the first, whose write meets the held
    // lock.
    store->record(historySample(historyMinute0 + 61, 20), std::nullopt);
    store->recent(Metric::cpu, 1); // the first minute's write has given up by now
    // The lost minute is said, naming the file and SQLite's reason.
    const std::optional<QString> problem = store->problem();
    ASSERT_TRUE(problem);
    // The message must contain both the database path and SQLite's "locked".
    EXPECT_TRUE(problem->contains(path) && problem->contains("locked")) << qPrintable(*problem);
    ASSERT_TRUE(raw->exec("COMMIT"));

    // Minute 1 (cpu 20) is written when this sample starts minute 2, and minute 2 (cpu 30) when
    // the next one arrives; minute 0's 10 stays lost.
    store->record(historySample(historyMinute0 + 121, 30), std::nullopt);
    store->record(historySample(historyMinute0 + 181, 40), std::nullopt);
    EXPECT_EQ(store->recent(Metric::cpu, 60), QList<double>({20, 30}));
    EXPECT_EQ(store->problem(), std::nullopt) << "a minute written again clears it";
    // The single lost minute appears on stderr once.
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()).count(path), 1);

    // Committed, not held in a transaction that only the store can see.
    SqliteDatabase other;
    // A zero timeout means the write lock must be free at once, proving the store left no
    // transaction open.
    ASSERT_TRUE(other.open(path, 0));
    EXPECT_EQ(other.query("SELECT COUNT(*) FROM system").singleInteger(), 2);
    EXPECT_TRUE(other.exec("BEGIN IMMEDIATE"));
    EXPECT_TRUE(other.exec("ROLLBACK"));
}

TEST_F(HistoryStoreTest, AMinuteThatFailsHalfwayIsRolledBackWhole)
{
    // The trigger rejects the second app row of a minute (seq 1), so the system row and the first
    // app row have already gone in when the minute fails.
    ASSERT_TRUE(raw->exec("CREATE TRIGGER refuse BEFORE INSERT ON app_minutes WHEN NEW.seq = 1 "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    const QList<AppUsage> apps{historyApp("proc:good", 5, 0), historyApp("proc:bad", 4, 0)};
    store->record(historySample(historyMinute0 + 1, 10, apps), std::nullopt);
    // Finishes minute 0, which the trigger refuses, and the following sample finishes minute 1
    // (cpu 20).
    store->record(historySample(historyMinute0 + 61, 20), std::nullopt);
    store->record(historySample(historyMinute0 + 121, 30), std::nullopt);
    // Neither half of the refused minute is kept, and the transaction is not left open.
    EXPECT_EQ(store->recent(Metric::cpu, 60), QList<double>({20}));
    SqliteDatabase other;
    ASSERT_TRUE(other.open(path, 0));
    EXPECT_EQ(other.query("SELECT COUNT(*) FROM system").singleInteger(), 1);
    // No names survive either, so the rollback covers app_names as well as the minute's other
    // rows.
    EXPECT_EQ(other.query("SELECT COUNT(*) FROM app_names").singleInteger(), 0);

    // The apps named in the rolled-back minute are added again, not referred to by the numbers
    // they had in it.
    ASSERT_TRUE(other.exec("DROP TRIGGER refuse"));
    store->record(historySample(historyMinute0 + 181, 40, apps), std::nullopt);
    store->record(historySample(historyMinute0 + 241, 50), std::nullopt);
    // Four cores make 5 % and 4 % of one core 1.25 % and 1 % of the machine; three minutes are
    // stored (cpu 20, 30 and 40), so the means are 1.25/3 and 1/3.
    EXPECT_EQ(store->topApps(Metric::cpu, HistoryRange::h12, 5),
              (QList<AppTotal>{{"PROC:GOOD", std::nullopt, 1.25 / 3}, {"PROC:BAD", std::nullopt, 1.0 / 3}}));
}

TEST_F(HistoryStoreTest, AWriterKilledMidTransactionLeavesAWorkingDatabase)
{
    // The second sample finishes minute 0 (cpu 10), and recent() waits until it is written.
    store->record(historySample(historyMinute0 + 1, 10), std::nullopt);
    store->record(historySample(historyMinute0 + 61, 20), std::nullopt);
    store->recent(Metric::cpu, 1);
    // No connection may cross the fork.
    store.reset();
    raw.reset();

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Enough uncommitted rows that pages spill into the write-ahead log before the kill.
        SqliteDatabase writer;
        // Exiting with 1 on failure would fail the signal check below instead of looking like a
        // clean kill.
        if (!writer.open(path, 1000) || !writer.exec("BEGIN")) _exit(1);
        // 20,000 names with 200-character paths are far more than the page cache holds.
        for (int64_t i = 1; i <= 20'000; ++i)
            writer.query("INSERT INTO app_names(app, name, path) VALUES(?, 'x', ?)")
                .bind(1, QStringLiteral("proc:x%1").arg(i))
                .bind(2, QString(200, QChar('p')))
                .run();
        writer.exec("INSERT INTO system(ts, cpu) VALUES(60, 1)");
        // The child kills itself with the transaction still open; _exit(2) is reached only if
        // raise returns.
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Only a death by signal counts; a normal exit means the child never got as far as the kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    store = std::make_unique<HistoryStore>(clock, path);
    // Only minute 0 is there; neither the killed writer's row at ts 60 nor its names survived.
    EXPECT_EQ(store->recent(Metric::cpu, 60), QList<double>({10}));
    openRaw();
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_names"), 0);
    auto check = raw->query("PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.text(0), "ok");
    // Minute 2 (cpu 30) is written when the sample at +181 arrives, showing the recovered file
    // still takes writes.
    store->record(historySample(historyMinute0 + 121, 30), std::nullopt);
    store->record(historySample(historyMinute0 + 181, 40), std::nullopt);
    EXPECT_EQ(store->recent(Metric::cpu, 60), QList<double>({10, 30}));
}

// The folder does not exist, so nothing opens; every query still answers with an empty list, 0 or
// nullopt.
TEST(HistoryStoreWithoutDatabase, QueriesGiveTheirEmptyValues)
{
    FakeClock clock;
    HistoryStore store(clock, QStringLiteral("/nonexistent-folder/history.sqlite"));
    store.record(historySample(historyMinute0, 1), 100);
    store.record(historySample(historyMinute0 + 60, 1), 100);
    const Date start = Date::fromSecondsSince1970(0);
    EXPECT_TRUE(store.series(Metric::cpu, HistoryRange::d30).isEmpty());
    EXPECT_TRUE(store.recent(Metric::cpu, 10).isEmpty());
    EXPECT_TRUE(store.topApps(Metric::cpu, HistoryRange::d30, 5).isEmpty());
    EXPECT_EQ(store.totalBytes(HistoryTotal::diskWrite, start), 0);
    EXPECT_EQ(store.averageScore(start), std::nullopt);
    EXPECT_EQ(store.average(Metric::cpu, start, 0), std::nullopt);
}

TEST(HistoryStoreWithoutDatabase, AFileThatCannotBeOpenedIsSaidOnceAndKeptAsTheProblem)
{
    QTemporaryDir dir;
    // A file where the folder should be, and a file that is no database.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QFile garbage(dir.filePath("garbage.sqlite"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    // One path runs through a file standing where a folder should be, the other is 4096 bytes of
    // 'x' that SQLite cannot read as a database.
    for (const QString& path : {dir.filePath("blocker/history.sqlite"), dir.filePath("garbage.sqlite")}) {
        FakeClock clock;
        testing::internal::CaptureStderr();
        HistoryStore store(clock, path);
        // Three minutes are recorded, yet the path must appear on stderr only once while the
        // problem stays set.
        for (int minute = 0; minute < 3; ++minute) store.record(historySample(historyMinute0 + 60 * minute, 1), 100);
        store.recent(Metric::cpu, 1); // waits for the opening and the writes
        const std::optional<QString> problem = store.problem();
        ASSERT_TRUE(problem) << qPrintable(path);
        EXPECT_TRUE(problem->contains(path)) << qPrintable(*problem);
        EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()).count(path), 1) << qPrintable(path);
    }
}

TEST(HistoryStoreLocation, IsTheHistoryFileInTheDataFolder)
{
    EXPECT_EQ(HistoryStore::url(), Paths::dataFolder() + "/history.sqlite");
}

TEST(HistoryStoreUpgrade, AnOlderFileGainsTheScoreColumnAndReopensWithoutAProblem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.sqlite");
    {
        SqliteDatabase older;
        ASSERT_TRUE(older.open(path, 0));
        // The table matches the current system table but lacks the score column.
        ASSERT_TRUE(older.exec("CREATE TABLE system(ts INTEGER PRIMARY KEY, cpu REAL, memory REAL, disk REAL, "
                               "network REAL, gpu REAL, energy REAL, disk_write REAL);"));
    }
    // The first opening has to add the column and the second finds it already there; neither may
    // report a problem.
    for (int opening = 0; opening < 2; ++opening) {
        FakeClock clock;
        HistoryStore store(clock, path);
        // A minute is written once the next one begins.
        store.record(historySample(historyMinute0 + 120 * opening + 1, 1), 80);
        store.record(historySample(historyMinute0 + 120 * opening + 61, 1), 80);
        store.recent(Metric::cpu, 1); // waits for the opening and the write
        EXPECT_EQ(store.problem(), std::nullopt) << "opening " << opening;
    }
    SqliteDatabase check;
    ASSERT_TRUE(check.open(path, 0));
    EXPECT_EQ(check.query("SELECT COUNT(*) FROM system WHERE score = 80").singleInteger(), 2);
}
