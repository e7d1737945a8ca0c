#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/Typography.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis {
namespace {

TEST(MetricChartLabels, TimeLabelsFitTheRange)
{
    // Local midnight, so the day change is seen whatever the test machine's zone.
    const QDateTime midnight(QDate(2026, 11, 15), QTime(0, 0));
    const Date dayStart = Date::fromSecondsSince1970(double(midnight.toSecsSinceEpoch()));
    const Date afternoon = dayStart.addingSeconds(14 * 3600);
    EXPECT_EQ(chartTimeLabel(afternoon, ChartTimeScale::seconds).count(u':'), 2);
    // Hours apart: the time of day, and the date where a day begins (never "Nov 15, 00").
    EXPECT_EQ(chartTimeLabel(afternoon, ChartTimeScale::hours).count(u':'), 1);
    EXPECT_EQ(chartTimeLabel(dayStart, ChartTimeScale::hours), QLocale().toString(midnight, QStringLiteral("MMM d")));
    EXPECT_EQ(chartTimeLabel(afternoon, ChartTimeScale::days), QLocale().toString(midnight, QStringLiteral("MMM d")));
    // The readout of a stored range names the day as well as the time.
    EXPECT_EQ(chartReadoutTime(afternoon, true).count(u':'), 2);
    EXPECT_TRUE(chartReadoutTime(afternoon, false).startsWith(QLocale().toString(midnight, QStringLiteral("MMM d"))));
    EXPECT_EQ(chartReadoutTime(afternoon, false).count(u':'), 1);
}

// Time labels are kept between paints; a move to another zone or locale must still show on
// the next one, as if each label were written anew.
TEST(MetricChartLabels, KeptTimeLabelsFollowTheZoneAndTheLocale)
{
    const QByteArray zone = qgetenv("TZ");
    const QLocale locale;
    QList<HistoryPoint> points;
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    for (int i = 0; i < 150; ++i) points.append({start.addingSeconds(2 * i), 20});
    const auto labels = [&] {
        const MetricChartLayout layout = MetricChartLayout::make(QRectF(0, 0, 700, 180), points, Metric::cpu);
        QStringList written;
        for (const double tick : layout.timeTicks)
            written.append(chartTimeLabel(Date::fromSecondsSince1970(tick), layout.timeScale));
        EXPECT_FALSE(written.isEmpty());
        EXPECT_EQ(layout.timeLabels(), written);
        return layout.timeLabels();
    };
    qputenv("TZ", "UTC0");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList utc = labels();
    EXPECT_EQ(labels(), utc); // kept, and still the same
    qputenv("TZ", "XYZ-5:30");
    const QStringList east = labels();
    EXPECT_NE(east, utc);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList twelveHour = labels();
    EXPECT_NE(twelveHour, east);
    QLocale::setDefault(locale);
    if (zone.isNull()) qunsetenv("TZ");
    else qputenv("TZ", zone);
}

// The chart keeps the zone's offset for a while; it must still give the offset of the moment
// asked, second by second across a change of offset (one a zone's rule puts mid-minute too), and
// follow TZ at once. Its labels, written from that offset, read as the local time does.
TEST(MetricChartLabels, KeptZoneOffsetIsTheOffsetOfTheMomentAsked)
{
    const QByteArray zone = qgetenv("TZ");
    const QLocale locale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const double change = 1'679'792'400; // 2023-03-26 01:00 UTC, summer time in central Europe
    const double oddChange = 1'679'829'330; // 11:15:30 UTC, the same day's change at 02:00 local time
    struct Case {
        const char* tz;
        double around;
    };
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", change},
        {"ABC+9:15:30DEF,M3.5.0,M10.5.0", oddChange},
        {"UTC0", change},
        {"XYZ-5:30", change},
    };
    for (const Case& c : cases) {
        qputenv("TZ", c.tz);
        for (double seconds = c.around - 150; seconds <= c.around + 150; seconds += 1.5) {
            const Date date = Date::fromSecondsSince1970(seconds);
            ASSERT_EQ(chartUtcOffset(date), Format::utcOffset(date)) << c.tz << " " << seconds;
            const QDateTime local = Format::localTime(date);
            ASSERT_EQ(chartTimeLabel(date, ChartTimeScale::seconds), QLocale().toString(local, u"HH:mm:ss"_qs))
                << c.tz << " " << seconds;
            // Month names follow the language of the texts, not the region.
            ASSERT_EQ(chartReadoutTime(date, false), L10n::textLocale().toString(local, u"MMM d, HH:mm"_qs))
                << c.tz << " " << seconds;
        }
    }
    QLocale::setDefault(locale);
    if (zone.isNull()) qunsetenv("TZ");
    else qputenv("TZ", zone);
}

TEST(MetricChartLabels, ValueAxisUsesOneUnitAndOnePrecision)
{
    const double GiB = 1024.0 * 1024 * 1024;
    struct Case {
        Metric metric;
        double maximum;
        QStringList labels;
    };
    const Case cases[] = {
        {Metric::energy, 12, {"0 W", "5 W", "10 W"}},
        {Metric::energy, 5, {"0 W", "2 W", "4 W"}},
        {Metric::memory, GiB, {"0.0 GB", "0.5 GB", "1.0 GB"}},
        {Metric::memory, 2.4 * GiB, {"0 GB", "1 GB", "2 GB"}},
        {Metric::network, 10000, {"0 kB/s", "5 kB/s", "10 kB/s"}},
        {Metric::disk, 1'200'000, {"0.0 MB/s", "0.5 MB/s", "1.0 MB/s"}},
        {Metric::cpu, 100, {"0%", "50%", "100%"}},
    };
    for (const Case& c : cases) {
        const MetricChartLayout layout =
            MetricChartLayout::make(QRectF(0, 0, 400, 180), {{Date::fromSecondsSince1970(0), c.maximum / 1.2}}, c.metric);
        EXPECT_EQ(layout.valueLabels, c.labels) << rawValue(c.metric).toStdString() << " " << c.maximum;
    }
}

// A layout made from the one before must be the layout made afresh, whatever changed: the
// points under the same scale, the scale under the same ticks, the ticks, the metric, the size.
TEST(MetricChartLabels, ALayoutMadeFromTheOneBeforeIsTheFreshOne)
{
    const double GiB = 1024.0 * 1024 * 1024;
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    const auto series = [&](double low, double high) {
        QList<HistoryPoint> points;
        for (int i = 0; i < 60; ++i) points.append({start.addingSeconds(2 * i), i % 2 ? high : low});
        return points;
    };
    struct Step {
        QList<HistoryPoint> points;
        Metric metric;
        QRectF rect;
    };
    const QRectF wide(0, 0, 700, 180);
    const Step steps[] = {
        {series(10, 40), Metric::cpu, wide},
        {series(20, 90), Metric::cpu, wide},              // same scale
        {series(100, 100), Metric::energy, wide},         // the same ticks in another unit
        {series(1 * GiB, 1.5 * GiB), Metric::memory, wide},
        {series(1 * GiB, 1.6 * GiB), Metric::memory, wide}, // another scale, the same ticks
        {series(1 * GiB, 3.5 * GiB), Metric::memory, wide}, // other ticks
        {series(1 * GiB, 3.5 * GiB), Metric::memory, QRectF(0, 0, 300, 120)},
        {{}, Metric::memory, wide},
    };
    MetricChartLayout previous;
    for (const Step& step : steps) {
        const MetricChartLayout fresh = MetricChartLayout::make(step.rect, step.points, step.metric);
        const MetricChartLayout made = MetricChartLayout::make(step.rect, step.points, step.metric, previous);
        const std::string at = rawValue(step.metric).toStdString() + " " + std::to_string(fresh.yMax);
        EXPECT_EQ(made.plot, fresh.plot) << at;
        EXPECT_EQ(made.yMax, fresh.yMax) << at;
        EXPECT_EQ(made.valueTicks, fresh.valueTicks) << at;
        EXPECT_EQ(made.valueLabels, fresh.valueLabels) << at;
        EXPECT_EQ(made.valueLabelWidth, fresh.valueLabelWidth) << at;
        EXPECT_EQ(made.timeTicks, fresh.timeTicks) << at;
        EXPECT_EQ(made.startUtcOffset, fresh.startUtcOffset) << at;
        previous = made;
    }
}

} // namespace
} // namespace orvalis
