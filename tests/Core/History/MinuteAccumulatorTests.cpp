/*
 * Tests how MinuteAccumulator folds timed samples into one record per minute. add returns a record
 * only when a sample from a different minute arrives, and that sample then starts the next minute.
 * System and app figures are time-weighted means over the minute, and score averages only the
 * samples that carried one. The fixture fixes the core count at 4 so that an app's CPU percentage
 * comes out divided by 4, and resets it to 0 afterwards.
 */
#include "app/Core/History/MinuteAccumulator.h"

#include "app/Core/Values/CpuCores.h"
#include "tests/Core/History/HistorySamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvalis;
using orvalis::test::historyApp;
using orvalis::test::historySample;

namespace {

constexpr double minute0 = 1'699'999'980; // a whole minute, not a whole hour

// Reads one system column of a finished record through the column's index.
double valueOf(const MinuteRecord& record, HistoryColumn column)
{
    return record.system[index(column)];
}

// Returns the first app with the key, or null, so tests assert on the pointer before reading
// through it.
const AppMinute* findApp(const MinuteRecord& record, const QString& key)
{
    for (const auto& app : record.apps)
        if (app.key == key) return &app;
    return nullptr;
}

class MinuteAccumulatorTest : public ::testing::Test {
protected:
    void SetUp() override { setCpuCoresForTesting(4); }
    void TearDown() override { setCpuCoresForTesting(0); }
    MinuteAccumulator accumulator;
};

} // namespace

// The samples at +5 and +35 fall in minute0 and return nothing; +62 belongs to the next minute and
// finishes minute0. Its CPU is 20 because the +35 sample covers 30 s and the first one, covering
// no known time, is given that same 30 s: (10 × 30 + 30 × 30) / 60.
TEST_F(MinuteAccumulatorTest, AMinuteIsFinishedByTheFirstSampleOfAnother)
{
    EXPECT_FALSE(accumulator.add(historySample(minute0 + 5, 10), 80));
    EXPECT_FALSE(accumulator.add(historySample(minute0 + 35, 30), std::nullopt));
    const auto record = accumulator.add(historySample(minute0 + 62, 99), 40);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->minute, int64_t(minute0));
    EXPECT_DOUBLE_EQ(valueOf(*record, HistoryColumn::cpu), 20);
    EXPECT_DOUBLE_EQ(valueOf(*record, HistoryColumn::memory), 1230);
    EXPECT_DOUBLE_EQ(valueOf(*record, HistoryColumn::disk), 1500);
    EXPECT_DOUBLE_EQ(valueOf(*record, HistoryColumn::network), 300);
    EXPECT_DOUBLE_EQ(valueOf(*record, HistoryColumn::energy), 7);
    EXPECT_DOUBLE_EQ(valueOf(*record, HistoryColumn::diskWrite), 1000);
    EXPECT_DOUBLE_EQ(record->score, 80); // only scored samples count
    // The third sample waits in memory.
    EXPECT_EQ(accumulator.currentMinute(), int64_t(minute0 + 60));

    // The +62 sample's minute is finished here with score 40, its only scored sample; the +125
    // minute, having no score at all, then finishes with NaN.
    const auto unscored = accumulator.add(historySample(minute0 + 125, 1), std::nullopt);
    ASSERT_TRUE(unscored);
    EXPECT_DOUBLE_EQ(unscored->score, 40);
    const auto none = accumulator.add(historySample(minute0 + 185, 1), std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_TRUE(std::isnan(none->score));
}

// A sample from an earlier minute is not merged back: it closes minute0 + 60, whose only sample
// gives CPU 10.
TEST_F(MinuteAccumulatorTest, AnEarlierMinuteAlsoFinishesTheOneInProgress)
{
    accumulator.add(historySample(minute0 + 65, 10), std::nullopt);
    const auto record = accumulator.add(historySample(minute0 + 5, 50), std::nullopt);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->minute, int64_t(minute0 + 60));
    EXPECT_DOUBLE_EQ(valueOf(*record, HistoryColumn::cpu), 10);
}

TEST_F(MinuteAccumulatorTest, AppsAreMeansOverEverySampleOfTheMinute)
{
    auto first = historyApp("proc:a", 40, 1000, 200, 60, 3);
    first.bundlePath = QStringLiteral("/opt/A.app");
    auto renamed = first;
    renamed.name = QStringLiteral("later name");
    renamed.bundlePath.reset();
    // The samples at +0 and +30 weigh 30 s each; the one at +60 closes the minute.
    accumulator.add(historySample(minute0, 0, {first, historyApp("proc:b", 8, 0)}), std::nullopt);
    accumulator.add(historySample(minute0 + 30, 0, {renamed}), std::nullopt);
    const auto record = accumulator.add(historySample(minute0 + 60, 0), std::nullopt);
    ASSERT_TRUE(record);

    const AppMinute* a = findApp(*record, "proc:a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "PROC:A"); // the first sample's name and path stay
    EXPECT_EQ(a->path, "/opt/A.app");
    EXPECT_DOUBLE_EQ(a->values[index(HistoryColumn::cpu)], 10); // 40 % of one core of 4
    EXPECT_DOUBLE_EQ(a->values[index(HistoryColumn::memory)], 1000);
    EXPECT_DOUBLE_EQ(a->values[index(HistoryColumn::disk)], 200);
    EXPECT_DOUBLE_EQ(a->values[index(HistoryColumn::diskWrite)], 200);
    EXPECT_DOUBLE_EQ(a->values[index(HistoryColumn::network)], 60);
    EXPECT_DOUBLE_EQ(a->values[index(HistoryColumn::energy)], 3);
    EXPECT_DOUBLE_EQ(a->values[index(HistoryColumn::gpu)], 0);

    // Present in one of two samples: half of its single-sample figures.
    const AppMinute* b = findApp(*record, "proc:b");
    ASSERT_TRUE(b);
    // proc:b used 8 % of one core, 2 over 4 cores, in one of two equally weighted samples, giving
    // 1.
    EXPECT_DOUBLE_EQ(b->values[index(HistoryColumn::cpu)], 1);
    EXPECT_EQ(b->path, QString());
}

// Of 24 apps, the 15 biggest memory users (mem6 to mem20) are kept and mem1 to mem5 dropped.
// cpu-only stays through its CPU figure, while idle, which used nothing, and the app with NaN CPU
// are left out, leaving 16 in all.
TEST_F(MinuteAccumulatorTest, OnlyTheHeaviestAppsOfEachColumnAreKept)
{
    QList<AppUsage> apps;
    apps.append(historyApp("idle", 0, 0)); // used nothing: never written
    for (int i = 1; i <= 20; ++i) apps.append(historyApp(QString("mem%1").arg(i), 0, quint64(i) * 100));
    apps.append(historyApp("cpu-only", 5, 0));
    apps.append(historyApp("nan", std::numeric_limits<double>::quiet_NaN(), 0));
    accumulator.add(historySample(minute0, 0, apps), std::nullopt);
    const auto record = accumulator.add(historySample(minute0 + 60, 0), std::nullopt);
    ASSERT_TRUE(record);

    QStringList keys;
    for (const auto& app : record->apps) keys.append(app.key);
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(keys.contains(QString("mem%1").arg(i))) << i;
    for (int i = 6; i <= 20; ++i) EXPECT_TRUE(keys.contains(QString("mem%1").arg(i))) << i;
    EXPECT_TRUE(keys.contains("cpu-only"));
    EXPECT_FALSE(keys.contains("idle"));
    EXPECT_FALSE(keys.contains("nan"));
    EXPECT_EQ(keys.size(), 16);
}

// NaN, infinity and 1e300, which is finite yet still refused, all return nothing, and their CPU of
// 90 never reaches the minute, which keeps the 10 of its one good sample.
TEST_F(MinuteAccumulatorTest, SamplesWithoutAUsableDateAreIgnored)
{
    accumulator.add(historySample(minute0, 10), std::nullopt);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_FALSE(accumulator.add(historySample(bad, 90), std::nullopt));
    const auto record = accumulator.add(historySample(minute0 + 60, 0), std::nullopt);
    ASSERT_TRUE(record);
    EXPECT_DOUBLE_EQ(valueOf(*record, HistoryColumn::cpu), 10);
}

// Samples at +2 and +10 cover 2 s and 8 s, so the first is given their mean of 5 s, for 15 s in
// all; +70 closes the minute.
TEST_F(MinuteAccumulatorTest, EachSampleWeighsAsMuchAsTheTimeItCovers)
{
    // The first covers no known time: it weighs as much as the others do on average (5 s).
    accumulator.add(historySample(minute0, 0), std::nullopt);
    accumulator.add(historySample(minute0 + 2, 10), std::nullopt);
    accumulator.add(historySample(minute0 + 10, 50, {historyApp("proc:a", 40, 0)}), std::nullopt);
    const auto record = accumulator.add(historySample(minute0 + 70, 0), std::nullopt);
    ASSERT_TRUE(record);
    // (0 * 5 + 10 * 2 + 50 * 8) / 15: the change over the minute divided by its time.
    EXPECT_DOUBLE_EQ(valueOf(*record, HistoryColumn::cpu), 28);
    const AppMinute* a = findApp(*record, "proc:a");
    ASSERT_TRUE(a);
    // proc:a appears only in the 8 s sample, at 40 % of 4 cores, or 10, hence 10 × 8 / 15.
    EXPECT_DOUBLE_EQ(a->values[index(HistoryColumn::cpu)], 10.0 * 8 / 15);
}
