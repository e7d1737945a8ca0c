/*
 * Exercises AIUsageCache against a real SQLite file in a temporary folder. It covers scans that
 * add token counts per day, tool, model and project between begin and commit, and the 30-day
 * summary with costs. It also covers message and session deduplication that lasts across scans and
 * connections, stored limits and per-file states, and rollback when a scan cannot be stored. The
 * fixture fixes now once so daysAgo gives stable UTC day texts. Several tests reopen the cache or
 * write to the file through SqliteDatabase to check what was persisted.
 */
#include "app/Core/AIUsage/AIUsageCache.h"

#include "app/Core/History/SqliteDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using Bucket = AIUsageCache::Bucket;
using Counts = AIUsageCache::Counts;

const QTimeZone utc = QTimeZone::utc();

struct AIUsageCacheTest : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath("ai-usage.sqlite");
    // now is read once per test, so every daysAgo text and each summary agree on the same day.
    Date now = Date::fromSecondsSince1970(double(QDateTime::currentSecsSinceEpoch()));

    QString daysAgo(int days) const { return AIUsageCache::dayText(now.addingSeconds(-86400.0 * days), utc); }

    // Runs one scan that adds `counts` to a bucket of the given day.
    static bool scan(AIUsageCache& cache, const QString& day, Counts counts)
    {
        // A scan that cannot begin adds nothing and reports failure.
        if (!cache.begin(day)) return false;
        cache.add(Bucket{day, AITool::claude, "claude-sonnet-4-5", "shop"}, counts);
        return cache.commit();
    }
};

TEST_F(AIUsageCacheTest, ScansAddIntoOneRowPerDayToolModelAndProject)
{
    {
        AIUsageCache cache(path, utc);
        ASSERT_TRUE(scan(cache, daysAgo(0), Counts{10, 0, 0, 0, 0}));
        ASSERT_TRUE(scan(cache, daysAgo(0), Counts{5, 1, 1'000'000, 400'000, 0}));
        // A bucket without tokens is not stored.
        ASSERT_TRUE(scan(cache, daysAgo(1), Counts{}));
    }
    // Reopening reads from the file, so the row below must have been committed, not just held in
    // memory.
    AIUsageCache reopened(path, utc);
    const AIUsageSummary summary = reopened.summary(30, now);
    ASSERT_EQ(summary.rows.size(), 1);
    const AIUsageRow& row = summary.rows.first();
    // The two scans sum field by field into one row: 10+5, 0+1 and 0+1,000,000; the 400,000 of the
    // fourth count shows only in the cost below.
    EXPECT_EQ(row.tokens, (AITokens{15, 1, 1'000'000, 0}));
    EXPECT_EQ(row.tool, AITool::claude);
    EXPECT_EQ(row.project, "shop");
    EXPECT_EQ(row.day, *AIUsageCache::dayStart(daysAgo(0), utc));
    ASSERT_TRUE(row.cost);
    // Cost is per million tokens: 15 at 3 and 1 at 15, with the third count's 1,000,000 priced as
    // 600,000 at 3.75 plus the fourth count's 400,000 at 6.0.
    EXPECT_NEAR(*row.cost, (15 * 3 + 15 + 600'000 * 3.75 + 400'000 * 6.0) / 1e6, 1e-9);
    EXPECT_EQ(summary.updatedAt, now);
    EXPECT_EQ(summary.codexLimits, std::nullopt);
}

TEST_F(AIUsageCacheTest, SummaryTakesThirtyLocalDaysAndOnlyReadableRows)
{
    AIUsageCache cache(path, utc);
    ASSERT_TRUE(cache.begin(daysAgo(0)));
    // Days 0, 29 and 30 get inputs 1, 30 and 31.
    for (int days : {0, 29, 30}) cache.add(Bucket{daysAgo(days), AITool::codex, "gpt-5-codex", "Home"}, Counts{days + 1});
    cache.add(Bucket{daysAgo(2), AITool::codex, "unpriced", "Home"}, Counts{7});
    ASSERT_TRUE(cache.commit());
    {
        SqliteDatabase raw;
        ASSERT_TRUE(raw.open(path, 1000));
        // Two hand-written rows, one whose day is not a date, must both be left out of the
        // summary.
        ASSERT_TRUE(raw.exec("INSERT INTO usage VALUES('garbage', 'Codex', 'm', 'p', 1, 0, 0, 0, 0);"
                             "INSERT INTO usage VALUES('2999-01-01', 'Gemini', 'm', 'p', 1, 0, 0, 0, 0);"));
    }
    const AIUsageSummary summary = cache.summary(30, now);
    QList<qint64> inputs;
    for (const AIUsageRow& row : summary.rows) inputs.append(row.tokens.input);
    EXPECT_EQ(inputs, (QList<qint64>{30, 7, 1})); // ascending days; 30 days back is outside
    // The unpriced model's row has no cost rather than a cost of zero.
    EXPECT_EQ(summary.rows[1].cost, std::nullopt);
}

TEST_F(AIUsageCacheTest, MessagesCountWhatTheyAddAcrossScansUntilTheirSeenRowIsPruned)
{
    const QByteArray key = "msg_01:req_01";
    {
        AIUsageCache cache(path, utc);
        ASSERT_TRUE(cache.begin(daysAgo(0)));
        EXPECT_EQ(cache.countMessage(key, Counts{10, 1, 100, 40, 1000}), (Counts{10, 1, 100, 40, 1000}));
        EXPECT_EQ(cache.countMessage(key, Counts{10, 1, 100, 40, 1000}), std::nullopt);
        // Only growth counts: the second field went from 1 to 50, so 49 comes back and every other
        // field adds 0.
        EXPECT_EQ(cache.countMessage(key, Counts{10, 50, 100, 40, 1000}), (Counts{0, 49, 0, 0, 0}));
        // A first sighting counts even without tokens; the same key with another request is another message.
        EXPECT_EQ(cache.countMessage("msg_01:req_02", Counts{}), Counts{});
        ASSERT_TRUE(cache.commit());
    }
    {
        // The counts are stored per key: a later scan counts only what a line adds to them.
        AIUsageCache cache(path, utc);
        ASSERT_TRUE(cache.begin(daysAgo(0)));
        // Against the stored 10, 50, 100, 40, 1000 this line adds 650 to the second field, and the
        // third dropping from 100 to 90 adds 0 rather than a negative.
        EXPECT_EQ(cache.countMessage(key, Counts{10, 700, 90, 40, 1000}), (Counts{0, 650, 0, 0, 0}));
        // The stored third field stayed at 100, so this line grows nothing and is not counted.
        EXPECT_EQ(cache.countMessage(key, Counts{10, 50, 100, 40, 1000}), std::nullopt);
        EXPECT_EQ(cache.countMessage("msg_01:req_02", Counts{}), std::nullopt);
        ASSERT_TRUE(cache.commit());
    }
    {
        // Age the row past the 40 days it is kept.
        SqliteDatabase raw;
        ASSERT_TRUE(raw.open(path, 1000));
        auto age = raw.query("UPDATE seen SET day = ? WHERE hash = ?");
        // The seen row is keyed by the FNV-1a hash of the key, bound as a signed 64-bit integer.
        ASSERT_TRUE(age.bind(1, daysAgo(41)).bind(2, int64_t(AIUsageCache::fnv1a(key))).run());
        EXPECT_EQ(raw.changes(), 1);
    }
    AIUsageCache reopened(path, utc);
    ASSERT_TRUE(reopened.begin(daysAgo(0)));
    // begin pruned the aged row, so the key counts afresh and in full.
    EXPECT_EQ(reopened.countMessage(key, Counts{1}), Counts{1});
    // The other key's row was not aged, so it still blocks a recount.
    EXPECT_EQ(reopened.countMessage("msg_01:req_02", Counts{}), std::nullopt);
    reopened.commit();
}

TEST_F(AIUsageCacheTest, MessagesAndSessionsCountedThroughAnotherConnectionCountOnce)
{
    AIUsageCache first(path, utc);
    AIUsageCache second(path, utc);
    // The first cache has scanned, so it knows the stored keys from before the second one wrote.
    ASSERT_TRUE(first.begin(daysAgo(0)));
    ASSERT_TRUE(first.commit());
    ASSERT_TRUE(second.begin(daysAgo(0)));
    EXPECT_TRUE(second.countMessage("msg_01:req_01", Counts{0, 5}));
    EXPECT_TRUE(second.countSessionTotal("s-1", 300));
    ASSERT_TRUE(second.commit());

    ASSERT_TRUE(first.begin(daysAgo(0)));
    // After its begin, the first cache sees what the second committed and does not count the same
    // message or total again.
    EXPECT_FALSE(first.countMessage("msg_01:req_01", Counts{0, 5}));
    EXPECT_FALSE(first.countSessionTotal("s-1", 300));
    // The same session total, 300, is refused, while a new total, 301, is taken.
    EXPECT_TRUE(first.countSessionTotal("s-1", 301));
    EXPECT_TRUE(first.countMessage("msg_01:req_02", Counts{}));
    ASSERT_TRUE(first.commit());
    ASSERT_TRUE(second.begin(daysAgo(0)));
    EXPECT_FALSE(second.countMessage("msg_01:req_02", Counts{}));
    EXPECT_FALSE(second.countSessionTotal("s-1", 301));
    ASSERT_TRUE(second.commit());
}

TEST(AIUsageCache, Fnv1aMatchesThePublishedVectors)
{
    // The empty input yields the 64-bit offset basis itself.
    EXPECT_EQ(quint64(AIUsageCache::fnv1a("")), 0xcbf29ce484222325ull);
    EXPECT_EQ(quint64(AIUsageCache::fnv1a("a")), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(quint64(AIUsageCache::fnv1a("foobar")), 0x85944171f73967e8ull);
    EXPECT_LT(AIUsageCache::fnv1a("a"), 0); // the top bit makes it negative
}

TEST_F(AIUsageCacheTest, LimitsAndFileStatesSurviveAReopenAndGarbageLimitsReadAsNone)
{
    const AICodexLimits limits{now, QStringLiteral("pro"), AIPlanLimit{81, 300, now.addingSeconds(600)}, std::nullopt};
    const AIUsageCache::FileState state{4096, 1200, "gpt-5-codex", "shop", "s-1"};
    {
        AIUsageCache cache(path, utc);
        ASSERT_TRUE(cache.begin(daysAgo(0)));
        cache.setLatestLimits(limits);
        cache.storeFile("/logs/a.jsonl", state);
        ASSERT_TRUE(cache.commit());
    }
    {
        AIUsageCache cache(path, utc);
        EXPECT_EQ(cache.latestLimits(), limits);
        // The summary carries the stored limits as well.
        EXPECT_EQ(cache.summary(1, now).codexLimits, limits);
        ASSERT_TRUE(cache.file("/logs/a.jsonl"));
        EXPECT_EQ(*cache.file("/logs/a.jsonl"), state);
        // An unknown path gives a null pointer.
        EXPECT_EQ(cache.file("/logs/b.jsonl"), nullptr);
    }
    {
        SqliteDatabase raw;
        ASSERT_TRUE(raw.open(path, 1000));
        // Overwrites the stored limits with other bytes, which the next open must read as no
        // limits rather than fail.
        ASSERT_TRUE(raw.exec("UPDATE kv SET value = X'7B2264617465223A' WHERE key = 'codex_limits'"));
    }
    EXPECT_EQ(AIUsageCache(path, utc).latestLimits(), std::nullopt);
}

TEST_F(AIUsageCacheTest, AScanThatCannotBeStoredLeavesOffsetsLimitsAndTotalsAsBefore)
{
    AIUsageCache cache(path, utc, 50);
    ASSERT_TRUE(cache.begin(daysAgo(0)));
    cache.storeFile("/logs/a.jsonl", {100, 0, "m", "p", {}});
    ASSERT_TRUE(cache.commit());

    SqliteDatabase other;
    ASSERT_TRUE(other.open(path, 50));
    // Another writer holds the database: the scan does not start and nothing changes.
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    // With the exclusive lock held elsewhere, begin gives up and reports failure.
    EXPECT_FALSE(cache.begin(daysAgo(0)));
    ASSERT_TRUE(other.exec("COMMIT"));

    // A write failing inside the scan rolls the whole scan back, the counted message included.
    ASSERT_TRUE(other.exec("ALTER TABLE usage RENAME TO usage_away"));
    // With the table renamed, begin still succeeds, but storing the scan fails and commit reports
    // it.
    ASSERT_TRUE(cache.begin(daysAgo(0)));
    cache.storeFile("/logs/a.jsonl", {250, 0, "m", "p", {}});
    EXPECT_TRUE(cache.countMessage("msg_9:", Counts{}));
    EXPECT_TRUE(cache.countSessionTotal("s-9", 100));
    cache.setLatestLimits(AICodexLimits{now, {}, {}, {}});
    cache.add(Bucket{daysAgo(0), AITool::claude, "claude-opus-4-5", "p"}, Counts{42});
    EXPECT_FALSE(cache.commit());
    // The offset stays at 100 from the first scan, not the 250 of the failed one, and the limits
    // set in it are gone too.
    EXPECT_EQ(cache.file("/logs/a.jsonl")->offset, 100);
    EXPECT_EQ(cache.latestLimits(), std::nullopt);

    ASSERT_TRUE(other.exec("ALTER TABLE usage_away RENAME TO usage"));
    ASSERT_TRUE(cache.begin(daysAgo(0)));
    // The message and session counted in the rolled-back scan count again, so the rollback also
    // cleared them from memory.
    EXPECT_TRUE(cache.countMessage("msg_9:", Counts{}));
    EXPECT_TRUE(cache.countSessionTotal("s-9", 100));
    cache.add(Bucket{daysAgo(0), AITool::claude, "claude-opus-4-5", "p"}, Counts{1});
    ASSERT_TRUE(cache.commit());
    // The failed scan's 42 tokens were never stored, nor left waiting in memory.
    EXPECT_EQ(cache.summary(1, now).tokens(Date{}).input, 1);
    // A fresh open confirms the file itself still holds the offset of 100.
    EXPECT_EQ(AIUsageCache(path, utc).file("/logs/a.jsonl")->offset, 100);
}

} // namespace
} // namespace orvalis
