#include "app/App/Shell/MenuBarGraph.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvalis {
namespace {

TEST(MenuBarGraph, BarsKeepTheNewestFourteenWithHeightsBetweenOneAndFourteen)
{
    QList<double> cpu;
    for (int i = 0; i < 20; ++i) cpu.append(i * 5.0);
    const QList<QRectF> bars = MenuBarGraph::barRects(cpu);
    ASSERT_EQ(bars.size(), 14);
    // The oldest kept value is 30 (index 6), drawn at the left edge; the newest at the right.
    EXPECT_EQ(bars.first(), QRectF(0, 1, 1.6, 30.0 / 100 * 14));
    EXPECT_DOUBLE_EQ(bars.last().x(), 28.6);
    EXPECT_DOUBLE_EQ(bars.last().height(), 95.0 / 100 * 14);

    struct HeightCase {
        double value;
        double height;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [value, height] : {HeightCase{0, 1}, HeightCase{-20, 1}, HeightCase{7, 1}, HeightCase{50, 7},
                                        HeightCase{100, 14}, HeightCase{250, 14}, HeightCase{nan, 1}}) {
        const QList<QRectF> one = MenuBarGraph::barRects({value});
        ASSERT_EQ(one.size(), 1);
        EXPECT_EQ(one[0], QRectF(0, 1, 1.6, height)) << value;
    }
    EXPECT_TRUE(MenuBarGraph::barRects({}).isEmpty());
}

TEST(MenuBarGraph, MemoryGaugeIsClampedAndGrowsFromTheBottom)
{
    EXPECT_EQ(MenuBarGraph::gaugeOutline(), QRectF(33.5, 1.5, 3.5, 13));
    EXPECT_EQ(MenuBarGraph::gaugeFill(0.5), QRectF(33, 1, 4.5, 7));
    EXPECT_EQ(MenuBarGraph::gaugeFill(1.3), QRectF(33, 1, 4.5, 14));
    EXPECT_EQ(MenuBarGraph::gaugeFill(-0.2).height(), 0);
    EXPECT_EQ(MenuBarGraph::gaugeFill(std::numeric_limits<double>::quiet_NaN()).height(), 0);
}

TEST(MenuBarGraph, ImageDrawsBarsUpFromTheBottomEdge)
{
    const QImage image = MenuBarGraph::image({100, 0}, 0, Qt::black, 1);
    EXPECT_EQ(image.size(), QSize(38, 16));
    // A full bar covers the picture's height but for the bottom point; a 0 bar only the
    // point above the bottom one.
    EXPECT_GT(qAlpha(image.pixel(0, 2)), 0);
    EXPECT_GT(qAlpha(image.pixel(3, 14)), 0);
    EXPECT_EQ(qAlpha(image.pixel(3, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0);
}

} // namespace
} // namespace orvalis
