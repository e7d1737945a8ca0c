#include "app/Core/Values/Format.h"
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/Sparkline.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"

#include <QDateTime>
#include <QtMath>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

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

TEST_F(MetricChartTest, HoverReadoutStaysLeftOfTheValueAxisAndTheDotIsWhole)
{
    // Pointer on the last point: the tooltip must not cover the labels at the trailing edge.
    const MetricChartLayout layout = chart.layoutForSize();
    EXPECT_GE(layout.plot.left(), 4.0);
    moveTo(points.last().date);
    ASSERT_TRUE(chart.hover());
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintMetricChart(painter, QRectF(chart.rect()), points, Metric::cpu, std::nullopt, chart.palette());
    painter.end();
    QImage hovered(chart.size(), QImage::Format_ARGB32_Premultiplied);
    hovered.fill(Qt::white);
    QPainter hoverPainter(&hovered);
    paintMetricChart(hoverPainter, QRectF(chart.rect()), points, Metric::cpu, chart.hover(), chart.palette());
    hoverPainter.end();
    // The labels begin a few pixels right of the plot (the dot on the last point may reach that far).
    for (int y = 0; y < image.height(); ++y) {
        for (int x = qCeil(layout.plot.right()) + 5; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), hovered.pixel(x, y)) << x << "," << y;
    }
}

// A live chart or sparkline moved on by 40 passes, each dropping its oldest point and adding one,
// shows what a whole paint of the last pass's points shows, up to antialiased edges: its kept
// picture moved by whole device pixels and only the strips at its ends drawn again. Dates a few
// milliseconds off their two-second cadence keep it moving; a new scale draws it whole.
TEST(SeriesPlotTest, AScrolledSeriesShowsWhatAWholePaintShows)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    const auto busy = [](int i) { return 40 + (i % 2 ? 25 : -25) + 10 * std::sin(i * 0.2); };
    // Every window holds the same largest value, so the scale holds.
    const auto wave = [](int i) { return std::min(3e9 + 1e9 * std::sin(i * 0.3), 3.8e9); };
    const struct Case {
        const char* name;
        Metric metric;
        std::function<double(int)> value;
        double jitter;    // seconds each date lies off its cadence, alternately early and late
        int newScaleAt;   // the pass whose value raises the scale, or -1
        bool sparkline;
    } cases[] = {
        {"busy chart", Metric::cpu, busy, 0, -1, false},
        {"jittered chart", Metric::memory, wave, 0.003, -1, false},
        {"chart whose scale grows", Metric::memory, wave, 0, 25, false},
        {"sparkline", Metric::cpu, busy, 0.002, -1, true},
    };
    constexpr int count = 150;
    constexpr int passes = 40;
    for (const Case& c : cases) {
        const auto pointsOfPass = [&](int pass) {
            QList<HistoryPoint> points;
            for (int i = pass; i < pass + count; ++i) {
                const double value = i == c.newScaleAt + count - 1 ? 3 * wave(i) : c.value(i);
                points.append({start.addingSeconds(2 * i + (i % 2 ? c.jitter : -c.jitter)), value});
            }
            return points;
        };
        const auto make = [&](const QList<HistoryPoint>& points) -> std::unique_ptr<QWidget> {
            if (c.sparkline) return std::make_unique<Sparkline>(points, QColor(10, 132, 255), 100.0);
            return std::make_unique<MetricChart>(points, c.metric, 180);
        };
        const auto setPoints = [&](QWidget& widget, const QList<HistoryPoint>& points) {
            if (c.sparkline) static_cast<Sparkline&>(widget).setPoints(points);
            else static_cast<MetricChart&>(widget).setPoints(points);
        };
        for (const qreal ratio : {1.0, 2.0}) {
            const auto shot = [&](QWidget& widget) {
                QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                widget.render(&image);
                return image;
            };
            const QSize size = c.sparkline ? QSize(246, 40) : QSize(560, 180);
            std::unique_ptr<QWidget> moving = make(pointsOfPass(0));
            moving->resize(size);
            shot(*moving);
            for (int pass = 1; pass <= passes; ++pass) {
                setPoints(*moving, pointsOfPass(pass));
                shot(*moving);
            }
            std::unique_ptr<QWidget> whole = make(pointsOfPass(passes));
            whole->resize(size);
            const QImage scrolled = shot(*moving);
            const QImage painted = shot(*whole);
            // Antialiased edges may differ a little; a strip left out, moved or drawn twice
            // differs in a whole run of columns.
            qint64 visible = 0;
            for (int y = 0; y < painted.height(); ++y) {
                for (int x = 0; x < painted.width(); ++x) {
                    const QRgb a = scrolled.pixel(x, y);
                    const QRgb b = painted.pixel(x, y);
                    visible += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                                   + std::abs(qBlue(a) - qBlue(b)) > 48;
                }
            }
            const std::string at = std::string(c.name) + " at " + std::to_string(ratio) + "x";
            EXPECT_LE(visible, qint64(painted.width()) * painted.height() / 2000) << at;
            if (c.sparkline) continue;
            const SeriesPlot& plot = static_cast<MetricChart&>(*moving).plot();
            // Drawn whole at first and once for the new scale; every other pass scrolled.
            const int wholes = c.newScaleAt < 0 ? 1 : 2;
            EXPECT_EQ(plot.wholeDraws(), wholes) << at;
            EXPECT_EQ(plot.scrolls(), passes + 1 - wholes) << at;
        }
    }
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
