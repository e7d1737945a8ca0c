/*
 * Checks how HistoryStore turns samples into stored minutes and answers queries over them. Samples
 * are averaged per minute and written when a sample from another minute arrives, and a minute
 * written again replaces its app rows. series averages minutes into each range's buckets and shows
 * all-NULL buckets as NaN gaps; unmeasured GPU and power become NULL. Top apps are sums divided by
 * the number of stored minutes, averages and byte totals follow the same rules, and minutes past
 * the retention period are dropped on opening and on hourly flushes. Rows are seeded through the
 * fixture's second connection.
 */
#include "tests/Core/History/HistoryStoreFixture.h"
#include "tests/Core/History/HistorySamples.h"

#include <QMap>

#include <cmath>
#include <limits>

using namespace orvalis;
using namespace orvalis::test;

namespace {

// A whole minute that is not a whole hour, so hour boundaries can be reached on purpose.
constexpr int64_t m0 = int64_t(historyMinute0);
const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST_F(HistoryStoreTest, WritesEachMinuteOnceTheNextOneStarts)
{
    // The +5 and +35 samples share minute 0, and +62 starts minute 1, so minute 0 is written with
    // cpu (10 + 30) / 2 = 20 and score 90.
    store->record(historySample(historyMinute0 + 5, 10), 90);
    store->record(historySample(historyMinute0 + 35, 30), std::nullopt);
    store->record(historySample(historyMinute0 + 62, 50), std::nullopt);
    EXPECT_EQ(store->recent(Metric::cpu, 60), QList<double>({20}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM system"), 1);

    // A minute whose mean is not a number is stored as NULL and charted as 0.
    store->record(historySample(historyMinute0 + 125, notANumber), std::nullopt);
    // This sample finishes minute 2, whose only sample was NaN, so it is stored as NULL; minute 1
    // holds 50.
    store->record(historySample(historyMinute0 + 185, 0), std::nullopt);
    EXPECT_EQ(store->recent(Metric::cpu, 60), QList<double>({20, 50, 0}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM system WHERE cpu IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM system WHERE score IS NULL"), 2);
    // Every minute carries the same fixed sample figures: memory 1230, disk 1500, network 300, GPU
    // 0, power 7 and disk write 1000.
    EXPECT_EQ(count("SELECT COUNT(*) FROM system WHERE memory = 1230 AND disk = 1500 AND network = 300 "
                    "AND gpu = 0 AND energy = 7 AND disk_write = 1000"),
              3);

    const Date start = Date::fromSecondsSince1970(historyMinute0);
    // Only minute 0 has a score, so the average from there is 90.
    EXPECT_EQ(store->averageScore(start), 90);
    EXPECT_EQ(store->averageScore(start.addingSeconds(60)), std::nullopt); // only unscored minutes
}

TEST_F(HistoryStoreTest, AMinuteWrittenAgainReplacesItsAppRows)
{
    const auto app = [](double cpu) { return QList<AppUsage>{historyApp("proc:a", cpu, 0)}; };
    store->record(historySample(historyMinute0 + 1, 0, app(40)), std::nullopt);
    store->record(historySample(historyMinute0 + 61, 0), std::nullopt);
    // The wall clock steps back into the minute already written.
    store->record(historySample(historyMinute0 + 10, 5, app(80)), std::nullopt);
    store->record(historySample(historyMinute0 + 70, 0), std::nullopt);

    EXPECT_EQ(store->recent(Metric::cpu, 60), QList<double>({5, 0})); // also waits for the writes
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_minutes WHERE ts = " + std::to_string(m0)), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM system"), 2);
    const auto top = store->topApps(Metric::cpu, HistoryRange::h12, 5);
    ASSERT_EQ(top.size(), 1);
    // 80 % of one core on four cores is 20 % of the machine, divided over the two stored minutes.
    EXPECT_DOUBLE_EQ(top[0].value, 10); // 20 % of the machine in one of two minutes
}

TEST_F(HistoryStoreTest, SeriesAveragesStoredMinutesIntoTheRangesBuckets)
{
    const int64_t now = m0 + 600;
    ASSERT_TRUE(raw->exec("BEGIN"));
    // 31 days of minutes, NULL where ts is a multiple of 7, otherwise a value cycling through
    // 0..96.
    for (int64_t ts = now - 31 * 86'400; ts <= now; ts += 60)
        insertMinute(ts, ts % 7 == 0 ? notANumber : double(ts / 60 % 97));
    ASSERT_TRUE(raw->exec("COMMIT"));

    for (HistoryRange range : allCases<HistoryRange>()) {
        SCOPED_TRACE(rawValue(range).toStdString());
        const int64_t bucket = bucketSeconds(range);
        const int64_t start = now - windowSeconds(range);
        QMap<int64_t, std::pair<double, int>> expected; // bucket start -> sum, count of non-NULL
        // The first minute inside the window is its start rounded up to a whole minute; each
        // minute then falls into the bucket starting at ts rounded down to the bucket length.
        for (int64_t ts = (start + 59) / 60 * 60; ts <= now; ts += 60) {
            auto& [sum, n] = expected[ts / bucket * bucket];
            if (ts % 7 != 0) {
                sum += double(ts / 60 % 97);
                ++n;
            }
        }
        const auto points = store->series(Metric::cpu, range);
        ASSERT_EQ(points.size(), expected.size());
        // A window that is not aligned to buckets cuts one partly at each end, hence at most one
        // bucket more than window / bucket.
        EXPECT_LE(points.size(), windowSeconds(range) / bucket + 1);
        auto want = expected.cbegin();
        for (const auto& point : points) {
            EXPECT_EQ(point.date.secondsSince1970, double(want.key()));
            const auto [sum, n] = want.value();
            if (n) EXPECT_DOUBLE_EQ(point.value, sum / n);
            else EXPECT_TRUE(std::isnan(point.value)); // an all-NULL bucket is a gap
            ++want;
        }
        if (range == HistoryRange::d30) {
            // 2,592,000 / 10,800 = 240, plus one partial bucket.
            EXPECT_LE(points.size(), 241);
        }
    }
}

TEST_F(HistoryStoreTest, UnmeasuredGpuAndPowerAreGapsNotZeros)
{
    // Minutes from an earlier run, one of them a stored 0, then minutes of a machine whose GPU
    // and power draw nobody measures.
    const int64_t b0 = m0 / 180 * 180 - 540;
    for (const auto& [ts, gpu] : {std::pair<int64_t, double>{b0, 50}, {b0 + 60, 50}, {b0 + 180, 0}})
        ASSERT_TRUE(raw->query("INSERT INTO system(ts, cpu, gpu, energy) VALUES(?,1,?,?)")
                        .bind(1, ts)
                        .bind(2, gpu)
                        .bind(3, gpu / 10)
                        .run());
    // Both samples fall in minute b0 + 360, written when the second arrives, so the third bucket
    // holds only NULLs.
    for (double seconds : {b0 + 365.0, b0 + 425.0}) {
        SystemSnapshot sample = historySample(seconds, 10);
        sample.gpu.measured = false;
        sample.battery.powerMeasured = false;
        store->record(sample, std::nullopt);
    }
    // Three seeded minutes plus the one written.
    EXPECT_EQ(store->recent(Metric::cpu, 60).size(), 4); // also waits for the write
    EXPECT_EQ(count("SELECT COUNT(*) FROM system WHERE gpu IS NULL AND energy IS NULL AND cpu = 10"), 1);

    for (const auto& [metric, seeded] : {std::pair{Metric::gpu, 50.0}, {Metric::energy, 5.0}}) {
        const auto points = store->series(metric, HistoryRange::h12);
        ASSERT_EQ(points.size(), 3);
        EXPECT_DOUBLE_EQ(points[0].value, seeded);
        EXPECT_DOUBLE_EQ(points[1].value, 0); // a 0 stored before stays a 0
        EXPECT_TRUE(std::isnan(points[2].value));
    }
}

TEST_F(HistoryStoreTest, TopAppsAreMeansOverEveryStoredMinute)
{
    const QString bundle = QStringLiteral("/opt/Editor.app");
    // Four stored minutes set the divisor for every app's mean.
    for (int i = 0; i < 4; ++i) insertMinute(m0 - 60 * i, 0);
    insertApp(m0, "editor", bundle, 10);
    insertApp(m0 - 60, "editor", bundle, 30);
    insertApp(m0 - 120, "proc:make", "", 100);
    insertApp(m0 - 86'400, "proc:old", "", 1e9); // outside the 12-hour window

    const auto top = store->topApps(Metric::cpu, HistoryRange::h12, 10);
    // make has 100 / 4 = 25 and editor (10 + 30) / 4 = 10; the one-day-old row is outside the
    // window, and an empty path comes back as no bundle path.
    EXPECT_EQ(top, (QList<AppTotal>{{"PROC:MAKE", std::nullopt, 25}, {"EDITOR", bundle, 10}}));
    EXPECT_EQ(store->topApps(Metric::cpu, HistoryRange::h12, 1).size(), 1);
    EXPECT_EQ(store->topApps(Metric::memory, HistoryRange::h12, 10).value(0).value, 0);
}

TEST_F(HistoryStoreTest, TopAppsWithoutStoredMinutesDivideByOne)
{
    insertApp(m0, "proc:a", "", 12);
    insertApp(m0 - 60, "proc:a", "", 4);
    const auto top = store->topApps(Metric::cpu, HistoryRange::h24, 3);
    ASSERT_EQ(top.size(), 1);
    // With no minutes in the system table the divisor is 1, so the sum 12 + 4 = 16 is returned as
    // it is.
    EXPECT_DOUBLE_EQ(top[0].value, 16);
}

TEST_F(HistoryStoreTest, AveragesAndTotalsOverStoredMinutes)
{
    // Minutes 1..7 have cpu 10..70, score 80 on odd minutes only, disk write 1000·i bytes per
    // second and network 1 byte per second.
    for (int i = 1; i <= 7; ++i) insertMinute(m0 + 60 * i, 10.0 * i, i % 2 ? 80.0 : notANumber, 1000.0 * i, 1.0);
    const Date start = Date::fromSecondsSince1970(historyMinute0 + 60);
    struct Case {
        int minimumMinutes;
        std::optional<double> expected;
    };
    // Seven minutes give a mean of 40; asking for at least 8 gives nullopt, while 7, 0 and -1 all
    // accept them.
    for (const Case& c : {Case{8, std::nullopt}, Case{7, 40}, Case{0, 40}, Case{-1, 40}})
        EXPECT_EQ(store->average(Metric::cpu, start, c.minimumMinutes), c.expected) << c.minimumMinutes;
    EXPECT_EQ(store->average(Metric::cpu, start.addingSeconds(3600), 0), std::nullopt); // no minutes: unknown, not 0

    // Unscored minutes are skipped, so the mean of the four scored ones is 80.
    EXPECT_EQ(store->averageScore(start), 80);
    // Minutes 5..7 wrote 5000, 6000 and 7000 bytes per second on average.
    EXPECT_DOUBLE_EQ(store->totalBytes(HistoryTotal::diskWrite, start.addingSeconds(4 * 60)), 1'080'000);
    // 1 byte per second over 7 minutes of 60 seconds is 420 bytes.
    EXPECT_DOUBLE_EQ(store->totalBytes(HistoryTotal::network, start), 420);
    EXPECT_EQ(store->totalBytes(HistoryTotal::network, start.addingSeconds(3600)), 0);
}

TEST_F(HistoryStoreTest, MinutesOlderThanThirtyDaysAreDropped)
{
    const int64_t now = m0 + 600;
    const int64_t cutoff = now - HistoryStore::retentionSeconds;
    // A minute one step past the cutoff, with an app row, is dropped on opening; the minute
    // exactly at the cutoff is kept.
    insertMinute(cutoff - 60, 1);
    insertApp(cutoff - 60, "proc:a", "", 1);
    insertMinute(cutoff, 2);
    store.reset(); // a store opening the file clears out old minutes
    store = std::make_unique<HistoryStore>(clock, path);
    EXPECT_EQ(store->series(Metric::cpu, HistoryRange::d30).size(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM app_minutes"), 0);

    // Flushing a whole hour drops them again, on the store's clock.
    const int64_t hour = (now / 3600 + 1) * 3600;
    clock.setNow(Date::fromSecondsSince1970(double(hour + 90)));
    insertMinute(hour - HistoryStore::retentionSeconds, 3); // in range at opening, not at the flush
    store->record(historySample(double(hour + 10), 1), std::nullopt);
    store->record(historySample(double(hour + 70), 1), std::nullopt);
    // At the flush the cutoff is hour + 90 minus retention, so the minute inserted at the earlier
    // cutoff (2) and the one at hour minus retention (3) are both dropped, leaving only the
    // flushed minute's 1.
    EXPECT_EQ(store->recent(Metric::cpu, 60 * 24 * 31), QList<double>({1}));
}
