#include "app/UI/Kit/ChartMath.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvalis {
namespace {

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
        ASSERT_EQ(path.elementCount(), 1 + 3 * (points.size() - 1));
        for (qsizetype segment = 0; segment + 1 < points.size(); ++segment) {
            const double low = std::min(points[segment].y(), points[segment + 1].y());
            const double high = std::max(points[segment].y(), points[segment + 1].y());
            for (int k = 1; k <= 3; ++k) {
                const auto element = path.elementAt(int(1 + 3 * segment + k - 1));
                EXPECT_GE(element.y, low - 1e-9) << "segment " << segment;
                EXPECT_LE(element.y, high + 1e-9) << "segment " << segment;
            }
            const auto end = path.elementAt(int(3 * (segment + 1)));
            EXPECT_EQ(QPointF(end.x, end.y), points[segment + 1]);
        }
    }
}

TEST(ChartMath, MonotonePathSkipsNonFinitePointsAndEqualDates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QPainterPath path = ChartMath::monotonePath({{0, 1}, {10, nan}, {20, 3}, {20, 5}, {30, 4}});
    const QRectF bounds = path.controlPointRect();
    EXPECT_GE(bounds.top(), 1);
    EXPECT_LE(bounds.bottom(), 5);
    EXPECT_TRUE(ChartMath::monotonePath({}).isEmpty());
    EXPECT_TRUE(ChartMath::monotoneArea({{0, nan}}, 100).isEmpty());
}

TEST(ChartMath, ValueTicksAreRoundAndStayWithinTheMaximum)
{
    struct Case {
        double maximum;
        QList<double> expected;
    };
    const Case cases[] = {
        {100, {0, 50, 100}},
        {5, {0, 2, 4}},
        {10000, {0, 5000, 10000}},
        {1.2, {0, 0.5, 1.0}},
        {0, {}},
        {std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ChartMath::valueTicks(c.maximum, 3), c.expected) << c.maximum;
}

TEST(ChartMath, TimeTicksFallOnRoundLocalTimes)
{
    // Five minutes starting at 10:00:07 local time in a zone two hours ahead of UTC.
    const int offset = 7200;
    const double start = 1'700'000'000.0 - std::fmod(1'700'000'000.0 + offset, 3600) + 7;
    const QList<double> ticks = ChartMath::timeTicks(start, start + 300, 5, offset);
    ASSERT_FALSE(ticks.isEmpty());
    for (double tick : ticks) {
        EXPECT_EQ(std::fmod(tick + offset, 60), 0);
        EXPECT_GE(tick, start);
        EXPECT_LE(tick, start + 300);
    }
    EXPECT_GE(ticks.size(), 4);
    EXPECT_LE(ticks.size(), 6);
    EXPECT_TRUE(ChartMath::timeTicks(start, start, 5, 0).isEmpty());
}

} // namespace
} // namespace orvalis
