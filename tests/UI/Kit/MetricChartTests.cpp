#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

class MetricChartTest : public testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(400, 180);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    }

    void moveTo(Date date)
    {
        const qreal x = chart.layoutForSize().xFor(date);
        QTest::mouseMove(&chart, QPoint(qRound(x), 90));
    }

    Date start = Date::fromSecondsSince1970(1'700'000'000);
    QList<HistoryPoint> points{{start, 10}, {start.addingSeconds(2), 80}, {start.addingSeconds(4), 30}};
    MetricChart chart{points, Metric::cpu, 180};
};

TEST_F(MetricChartTest, PointerSelectsTheNearestPointAndLeavingClearsIt)
{
    EXPECT_FALSE(chart.hover());
    moveTo(start.addingSeconds(2.4));
    ASSERT_TRUE(chart.hover());
    EXPECT_EQ(*chart.hover(), points[1]);

    // New points keep the readout until the pointer moves again.
    chart.setPoints({{start, 1}});
    EXPECT_EQ(*chart.hover(), points[1]);
    chart.setPoints(points);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_FALSE(chart.hover());
}

TEST_F(MetricChartTest, HalfwayBetweenTwoPointsSelectsTheEarlier)
{
    // A fractional position lands exactly on the midpoint, which whole pixels rarely do.
    const QPointF middle(chart.layoutForSize().xFor(start.addingSeconds(1)), 90);
    QMouseEvent move(QEvent::MouseMove, middle, chart.mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &move);
    ASSERT_TRUE(chart.hover());
    EXPECT_EQ(*chart.hover(), points[0]);
}

TEST(MetricChartLabels, LiveLabelsShowSecondsAndHistoricalLabelsShowTheDay)
{
    const Date date = Date::fromSecondsSince1970(1'700'000'000);
    EXPECT_EQ(chartTimeLabel(date, true).count(u':'), 2);
    EXPECT_EQ(chartTimeLabel(date, false).count(u':'), 0);
}

TEST(PageStyle, EveryPageSymbolAndColourResolves)
{
    for (const SidebarItem item : allCases<SidebarItem>()) {
        EXPECT_TRUE(Symbols::symbolFile(symbol(item))) << symbol(item).toStdString();
        EXPECT_TRUE(Style::namedColorFrom(colorName(item))) << colorName(item).toStdString();
    }
    const std::pair<Metric, Style::NamedColor> metricColours[] = {
        {Metric::cpu, Style::NamedColor::blue},   {Metric::memory, Style::NamedColor::purple},
        {Metric::disk, Style::NamedColor::orange}, {Metric::network, Style::NamedColor::teal},
        {Metric::gpu, Style::NamedColor::pink},   {Metric::energy, Style::NamedColor::green},
    };
    for (const auto& [metric, colour] : metricColours) {
        EXPECT_EQ(Style::metricColor(metric, QPalette()), Style::color(colour, QPalette())) << rawValue(metric).toStdString();
    }
}

} // namespace
} // namespace orvalis
