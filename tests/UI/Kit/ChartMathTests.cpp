/*
 * Tests ChartMath's pure chart geometry: monotone cubic paths and areas, fixed y maxima per
 * metric, when a history counts as live, the nearest point to a time, sparkline tops, and round
 * value and time ticks. series builds points 10 apart on x, and valued builds history points 2 s
 * apart. Several cases feed NaN, empty lists or repeated x to pin what is skipped or returned
 * empty.
 */
#include "app/UI/Kit/ChartMath.h"

#include <gtest/gtest.h>

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalis {
namespace {

constexpr double GiB = 1073741824.0;

QList<QPointF> series(std::initializer_list<double> ys, double dx = 10)
{
    QList<QPointF> points;
    double x = 0;
    for (double y : ys) {
        points.append({x, y});
        x += dx;
    }
    return points;
}

// Every cubic's handles lie within the vertical range of the two points it joins, so the curve
// cannot overshoot them.
TEST(ChartMath, MonotonePathNeverLeavesTheRangeOfNeighbours)
{
    const QList<QPointF> cases[] = {
        series({0, 100, 0, 100, 0}),
        series({0, 0, 0, 100, 100, 100}),
        series({5, 5, 5}),
        series({0, 1, 50, 51, 52, 100}),
        series({80, 2, 90, 90, 1}),
        {{0, 10}, {1, 90}, {30, 20}, {31, 70}, {100, 0}},
    };
    for (const auto& points : cases) {
        const QPainterPath path = ChartMath::monotonePath(points);
        // One move-to plus three elements, two handles and an end point, per cubic: 5 points give
        // 1 + 3 × 4 = 13.
        ASSERT_EQ(path.elementCount(), 1 + 3 * (points.size() - 1));
        for (qsizetype segment = 0; segment + 1 < points.size(); ++segment) {
            const double low = std::min(points[segment].y(), points[segment + 1].y());
            const double high = std::max(points[segment].y(), points[segment + 1].y());
            for (int k = 1; k <= 3; ++k) {
                // For segment 0 this reads elements 1, 2 and 3; for segment 1 it reads 4, 5 and 6.
                const auto element = path.elementAt(int(1 + 3 * segment + k - 1));
                EXPECT_GE(element.y, low - 1e-9) << "segment " << segment;
                EXPECT_LE(element.y, high + 1e-9) << "segment " << segment;
            }
            // Element 3 × (segment + 1) is the end point of that segment's cubic, which must be
            // the data point itself.
            const auto end = path.elementAt(int(3 * (segment + 1)));
            EXPECT_EQ(QPointF(end.x, end.y), points[segment + 1]);
        }
    }
}

TEST(ChartMath, MonotonePathSkipsNonFinitePointsAndEqualDates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bounds of 1 to 5 show that neither the NaN point nor the jump at a repeated x pushes a
    // handle past the finite values.
    const QPainterPath path = ChartMath::monotonePath({{0, 1}, {10, nan}, {20, 3}, {20, 5}, {30, 4}});
    const QRectF bounds = path.controlPointRect();
    EXPECT_GE(bounds.top(), 1);
    EXPECT_LE(bounds.bottom(), 5);
    EXPECT_TRUE(ChartMath::monotonePath({}).isEmpty());
    EXPECT_TRUE(ChartMath::monotoneArea({{0, nan}}, 100).isEmpty());
}

// A part of the curve bends as the whole curve bends there: its pieces, the end ones included,
// take their tangents from the neighbours in the whole list.
TEST(ChartMath, APartOfTheCurveIsThoseOfItsPieces)
{
    const QList<QPointF> points = series({10, 80, 30, 30, 90, 5, 60});
    const QPainterPath whole = ChartMath::monotonePath(points);
    // The whole range, an inner piece, the last piece and the first piece.
    for (const auto& [from, to] : {std::pair{0, 6}, std::pair{2, 4}, std::pair{5, 6}, std::pair{0, 1}}) {
        const QPainterPath part = ChartMath::monotonePath(points, from, to);
        ASSERT_EQ(part.elementCount(), 1 + 3 * (to - from)) << from << "-" << to;
        EXPECT_EQ(QPointF(part.elementAt(0)), points[from]);
        for (int i = 1; i < part.elementCount(); ++i)
            EXPECT_EQ(QPointF(part.elementAt(i)), QPointF(whole.elementAt(3 * from + i))) << from << "-" << to << " " << i;
        const QPainterPath area = ChartMath::monotoneArea(points, 100, from, to);
        EXPECT_EQ(area.boundingRect().left(), points[from].x());
        EXPECT_EQ(area.boundingRect().right(), points[to].x());
    }
}

QList<HistoryPoint> valued(std::initializer_list<double> values)
{
    QList<HistoryPoint> points;
    // The first point is at 1,700,000,002, since t is advanced before use.
    double t = 1'700'000'000;
    for (double v : values) points.append({Date::fromSecondsSince1970(t += 2), v});
    return points;
}

TEST(ChartMath, YMaxIsFixedPerMetric)
{
    struct Case {
        Metric metric;
        QList<HistoryPoint> points;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Percent metrics stay at 100 even for 250. Memory is at least 1 GiB, else 1.2 × the peak: 2
    // GiB gives 2.4 GiB. Network has a floor of 10000. Disk 20000 gives 24000 with NaN ignored.
    // Energy has a floor of 5, and 30 gives 36.
    const Case cases[] = {
        {Metric::cpu, valued({1, 4.9}), 100},
        {Metric::gpu, valued({250}), 100},
        {Metric::memory, valued({0.5 * GiB}), GiB},
        {Metric::memory, valued({2 * GiB, GiB}), 2.4 * GiB},
        {Metric::memory, {}, GiB},
        {Metric::network, valued({0, 120}), 10000},
        {Metric::disk, valued({20000, nan}), 24000},
        {Metric::energy, valued({1.5}), 5},
        {Metric::energy, valued({nan}), 5},
        {Metric::energy, valued({30}), 36},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ChartMath::yMax(c.metric, c.points), c.expected);
}

TEST(ChartMath, LiveMeansLessThanAnHour)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    EXPECT_TRUE(ChartMath::isLive({}));
    EXPECT_TRUE(ChartMath::isLive({{start, 1}}));
    // The span from first to last point decides: 3599 s is still live, while a full 3600 s is not.
    EXPECT_TRUE(ChartMath::isLive({{start, 1}, {start.addingSeconds(3599), 1}}));
    EXPECT_FALSE(ChartMath::isLive({{start, 1}, {start.addingSeconds(3600), 1}}));
}

TEST(ChartMath, NearestPointPrefersTheEarlierOnATie)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    const QList<HistoryPoint> points{{start, 1}, {start.addingSeconds(10), 2}, {start.addingSeconds(20), 3}};
    // Points are 10 s apart, so 5 s is a tie and goes to index 0, while 5.01 goes to index 1;
    // times outside the range clamp to the ends.
    const std::pair<double, std::optional<qsizetype>> cases[] = {
        {-100, 0}, {4, 0}, {5, 0}, {5.01, 1}, {15, 1}, {19, 2}, {1000, 2},
    };
    for (const auto& [offset, expected] : cases) {
        EXPECT_EQ(ChartMath::nearestIndex(points, start.addingSeconds(offset)), expected) << offset;
    }
    EXPECT_EQ(ChartMath::nearestIndex({}, start), std::nullopt);
}

TEST(ChartMath, SparklineTop)
{
    struct Case {
        QList<HistoryPoint> points;
        std::optional<double> maxValue;
        double expected;
    };
    // Empty gives 1.15 and all zeros give 0.0001. Otherwise the top is 1.15 × the peak, so 40
    // gives 46. A positive maxValue replaces it, so 100 is used even though 400 exceeds it, while
    // zero or negative maxValue is ignored.
    const Case cases[] = {
        {{}, std::nullopt, 1.15},
        {valued({0, 0}), std::nullopt, 0.0001},
        {valued({10, 40}), std::nullopt, 46},
        {valued({10, 400}), 100.0, 100},
        {valued({10, 40}), -5.0, 46},
        {valued({10, 40}), 0.0, 46},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ChartMath::sparklineTop(c.points, c.maxValue), c.expected);
}

TEST(ChartMath, ValueTicksAreRoundAndStayWithinTheMaximum)
{
    struct Case {
        double maximum;
        QList<double> expected;
    };
    // Three ticks from 0 on a round step not past the maximum: 5 gives step 2, so 0, 2 and 4, and
    // 1.2 gives step 0.5. Zero and NaN give none.
    const Case cases[] = {
        {100, {0, 50, 100}},
        {5, {0, 2, 4}},
        {10000, {0, 5000, 10000}},
        {1.2, {0, 0.5, 1.0}},
        {0, {}},
        {std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ChartMath::valueTicks(c.maximum, 3), c.expected) << c.maximum;
    // With GiB as the unit, the step is rounded in GiB, so 1.2 GiB ticks at half gibibytes.
    EXPECT_EQ(ChartMath::valueTicks(1.2 * GiB, 3, GiB), QList<double>({0, 0.5 * GiB, GiB}));
}

TEST(ChartMath, TimeTicksFallOnRoundLocalTimes)
{
    // Five minutes starting at 10:00:07 local time in a zone two hours ahead of UTC.
    const int offset = 7200;
    // Subtracting the local remainder modulo 3600 lands on a whole local hour, and adding 7 moves
    // the start 7 seconds past it.
    const double start = 1'700'000'000.0 - std::fmod(1'700'000'000.0 + offset, 3600) + 7;
    const QList<double> ticks = ChartMath::timeTicks(start, start + 300, 5, offset);
    ASSERT_FALSE(ticks.isEmpty());
    for (double tick : ticks) {
        // Adding the offset converts to local time, where each tick must fall on a whole minute.
        EXPECT_EQ(std::fmod(tick + offset, 60), 0);
        EXPECT_GE(tick, start);
        EXPECT_LE(tick, start + 300);
    }
    // About five ticks were asked for, and 300 s holds the five whole minutes after 10:00:07.
    EXPECT_GE(ticks.size(), 4);
    EXPECT_LE(ticks.size(), 6);
    // A zero-length span gets no ticks.
    EXPECT_TRUE(ChartMath::timeTicks(start, start, 5, 0).isEmpty());
}

} // namespace
} // namespace orvalis
