#pragma once

#include "app/Core/History/HistoryStore.h"
#include "app/Core/History/SqliteDatabase.h"
#include "app/Core/Values/CpuCores.h"
#include "platform/fake/FakeClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orvalis::test {

inline constexpr double historyMinute0 = 1'699'999'980; // a whole minute, not a whole hour

// An app row as the store writes it, after the minute's other rows, from another connection.
inline bool insertAppRow(SqliteDatabase& db, int64_t ts, const QString& key, const QString& name, const QString& path,
                         double cpu)
{
    return db.query("INSERT OR IGNORE INTO app_names(app, name, path) VALUES(?,?,?)").bind(1, key).bind(2, name).bind(3, path).run()
           && db.query("INSERT INTO app_minutes(ts, seq, app_id, cpu) VALUES(?1, (SELECT COUNT(*) FROM app_minutes WHERE "
                       "ts = ?1), (SELECT id FROM app_names WHERE app = ?2 AND name = ?3 AND path = ?4), ?5)")
                  .bind(1, ts)
                  .bind(2, key)
                  .bind(3, name)
                  .bind(4, path)
                  .bind(5, storedAppValue(HistoryColumn::cpu, cpu))
                  .run();
}

// A store over a fresh database file, a clock the test drives and a second connection for
// putting rows in place and looking at what the store wrote.
class HistoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setCpuCoresForTesting(4);
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("history.sqlite");
        clock.setNow(Date::fromSecondsSince1970(historyMinute0 + 600));
        store = std::make_unique<HistoryStore>(clock, path);
        store->recent(Metric::cpu, 1); // waits for the opening
        openRaw();
    }
    void TearDown() override { setCpuCoresForTesting(0); }

    void openRaw()
    {
        raw = std::make_unique<SqliteDatabase>();
        ASSERT_TRUE(raw->open(path, 5000));
    }

    int64_t count(const std::string& sql) { return raw->query(sql).singleInteger().value_or(-1); }

    void insertMinute(int64_t ts, double cpu, double score = std::nan(""), double diskWrite = 0, double network = 0)
    {
        ASSERT_TRUE(raw->query("INSERT INTO system(ts, cpu, disk_write, network, score) VALUES(?,?,?,?,?)")
                        .bind(1, ts)
                        .bind(2, cpu)
                        .bind(3, diskWrite)
                        .bind(4, network)
                        .bind(5, score)
                        .run());
    }

    void insertApp(int64_t ts, const QString& key, const QString& path, double cpu)
    {
        ASSERT_TRUE(insertAppRow(*raw, ts, key, key.toUpper(), path, cpu));
    }

    QTemporaryDir dir;
    QString path;
    FakeClock clock;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<SqliteDatabase> raw;
};

} // namespace orvalis::test
