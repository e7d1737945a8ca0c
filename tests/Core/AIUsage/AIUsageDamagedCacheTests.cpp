// The cache is a copy of what the logs say: one that cannot be used is moved aside and the logs
// read again, and until then a summary never passes for a month without usage.
#include "AIUsageLogTree.h"

#include "app/Core/History/SqliteDatabase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <random>

namespace orvalis {
namespace {

using test::ClaudeLine;
using test::LogTree;

// The logs of every case and their final totals.
const AITokens logTotals{10 + 300, 5 + 40, 100, 1000};

void writeLogs(const LogTree& tree)
{
    LogTree::write(tree.claude("-a-shop/s.jsonl"), ClaudeLine{.timestamp = tree.stamp}.json() + "\n");
    LogTree::write(tree.codex("2026/03/10/r.jsonl"),
                   test::codexSessionMeta(tree.stamp, "s-1") + "\n"
                       + test::codexTokenCount(tree.stamp, 340, R"("input_tokens":300,"output_tokens":40)") + "\n");
}

void writeRandomBytes(const QString& path, qint64 size)
{
    std::mt19937 random(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) byte = char(random());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A cache of this layout, empty, that SQLite must treat as read-only (its header asks for a newer
// writer), so it holds for a test run as root too.
void writeReadOnlyCache(const LogTree& tree)
{
    {
        AIUsageCache cache(tree.cachePath, QTimeZone::utc());
        ASSERT_TRUE(cache.isUsable());
    }
    {
        SqliteDatabase raw;
        ASSERT_TRUE(raw.open(tree.cachePath, 1000));
        ASSERT_TRUE(raw.exec("PRAGMA journal_mode=DELETE"));
    }
    QFile file(tree.cachePath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(18);
    file.write("\x03", 1);
    file.close();
    QFile::setPermissions(tree.cachePath, QFile::ReadOwner);
}

// The version-0 layout, holding totals and an offset that the logs do not bear out.
void writeOlderLayout(const LogTree& tree)
{
    QDir().mkpath(QFileInfo(tree.cachePath).absolutePath());
    SqliteDatabase raw;
    ASSERT_TRUE(raw.open(tree.cachePath, 1000));
    ASSERT_TRUE(raw.exec(
        "CREATE TABLE files(path TEXT PRIMARY KEY, offset INTEGER, last_total INTEGER, model TEXT, project TEXT);"
        "CREATE TABLE usage(day TEXT, tool TEXT, model TEXT, project TEXT, input INTEGER, output INTEGER,"
        " cache_write INTEGER, cache_write_1h INTEGER, cache_read INTEGER, PRIMARY KEY(day, tool, model, project))"
        " WITHOUT ROWID;"
        "CREATE TABLE seen(hash INTEGER PRIMARY KEY, day TEXT);"
        "CREATE TABLE kv(key TEXT PRIMARY KEY, value BLOB);"));
    auto usage = raw.query("INSERT INTO usage VALUES(?, 'Claude Code', 'claude-sonnet-4-5', 'shop', 7, 1, 0, 0, 0)");
    ASSERT_TRUE(usage.bind(1, AIUsageCache::dayText(tree.now, QTimeZone::utc())).run());
    auto file = raw.query("INSERT INTO files VALUES(?, 100000, 0, 'unknown', 'shop')");
    ASSERT_TRUE(file.bind(1, tree.claude("-a-shop/s.jsonl")).run());
}

TEST(AIUsageDamagedCache, EachKindIsMovedAsideWithOneLineAndRebuiltFromTheLogs)
{
    struct Case {
        const char* kind;
        std::function<void(const LogTree&)> damage;
        bool movedAside;
    };
    const Case cases[] = {
        {"random bytes", [](const LogTree& tree) { writeRandomBytes(tree.cachePath, 64 * 1024); }, true},
        {"read-only", writeReadOnlyCache, true},
        {"a FIFO", [](const LogTree& tree) { ASSERT_EQ(::mkfifo(QFile::encodeName(tree.cachePath).constData(), 0600), 0); },
         true},
        {"a folder", [](const LogTree& tree) { ASSERT_TRUE(QDir().mkpath(tree.cachePath + "/inside")); }, true},
        // A cache of the older layout is replaced quietly: it is no damage.
        {"an older layout", writeOlderLayout, false},
    };
    for (const Case& c : cases) {
        LogTree tree;
        QDir().mkpath(QFileInfo(tree.cachePath).absolutePath());
        c.damage(tree);
        writeLogs(tree);
        testing::internal::CaptureStderr();
        auto scanner = tree.scanner();
        EXPECT_EQ(scanner->refresh(tree.now).records, 2) << c.kind;
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(said.count(u'\n'), c.movedAside ? 1 : 0) << c.kind << ": " << said.toStdString();
        EXPECT_EQ(said.count(tree.cachePath + ".corrupt"), c.movedAside ? 1 : 0) << c.kind;
        EXPECT_EQ(QFileInfo::exists(tree.cachePath + ".corrupt"), c.movedAside) << c.kind;
        const AIUsageSummary summary = scanner->summary(30, tree.now);
        EXPECT_FALSE(summary.storeUnreadable) << c.kind;
        EXPECT_EQ(summary.tokens(Date{}), logTotals) << c.kind;
        // The new cache serves the next reader as it is.
        scanner.reset();
        EXPECT_EQ(tree.scanner()->refresh(tree.now).bytes, 0) << c.kind;
    }
}

TEST(AIUsageDamagedCache, AReplacedCacheIsUnreadableUntilAScanHasFilledIt)
{
    LogTree tree;
    writeLogs(tree);
    ASSERT_EQ(tree.scanner()->refresh(tree.now).records, 2);
    // Between two runs another program writes over the file and its journal.
    for (const char* suffix : {"", "-wal"}) writeRandomBytes(tree.cachePath + suffix, 64 * 1024);

    testing::internal::CaptureStderr();
    auto scanner = tree.scanner();
    const AIUsageSummary replaced = scanner->summary(30, tree.now);
    EXPECT_TRUE(replaced.storeUnreadable);
    EXPECT_TRUE(replaced.rows.isEmpty());
    EXPECT_EQ(scanner->refresh(tree.now).records, 2);
    const AIUsageSummary rebuilt = scanner->summary(30, tree.now);
    EXPECT_FALSE(rebuilt.storeUnreadable);
    EXPECT_EQ(rebuilt.tokens(Date{}), logTotals);
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()).count(u'\n'), 1);
}

TEST(AIUsageDamagedCache, ACacheThatCannotBeMadeStaysUnreadableAndSaysSoOnce)
{
    LogTree tree;
    writeLogs(tree);
    // A file where the cache's folder should be: the cache can be neither opened nor moved aside.
    const QString folder = QFileInfo(tree.cachePath).absolutePath();
    LogTree::write(folder, "not a folder");

    testing::internal::CaptureStderr();
    auto scanner = tree.scanner();
    for (int scan = 0; scan < 2; ++scan) {
        EXPECT_EQ(scanner->refresh(tree.now).records, 0);
        const AIUsageSummary summary = scanner->summary(30, tree.now);
        EXPECT_TRUE(summary.storeUnreadable);
        EXPECT_TRUE(summary.rows.isEmpty());
    }
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()).count(u'\n'), 1);

    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_EQ(scanner->refresh(tree.now).records, 2);
    const AIUsageSummary summary = scanner->summary(30, tree.now);
    EXPECT_FALSE(summary.storeUnreadable);
    EXPECT_EQ(summary.tokens(Date{}), logTotals);
}

} // namespace
} // namespace orvalis
