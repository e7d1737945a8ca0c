#include "app/Core/Model/Format.h"
#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "tests/support/ChannelDifference.h"
#include "tests/support/PaintedRegion.h"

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

// A pass that moves the series under the same value axis leaves the axis labels unpainted;
// one that changes the axis repaints the whole chart. Either way the window shows what a whole
// paint shows.
TEST(MetricChartRepaint, NewPointsRepaintTheAxisOnlyWhenItChanges)
{
    MetricChart chart({}, Metric::network, 180);
    chart.resize(400, 180);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    test::PaintedRegion painted(&chart);
    const auto onScreen = [&] {
        return chart.screen()->grabWindow(chart.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    const auto pass = [&](double last, bool lastTwoAtOneInstant = false) {
        QList<HistoryPoint> next;
        for (int i = 0; i < 60; ++i) next.append({start.addingSeconds(2 * i), 3000 + 2000 * std::sin(i * 0.4)});
        next.last().value = last;
        if (lastTwoAtOneInstant) next[58].date = next[59].date;
        painted.take();
        chart.setPoints(next);
        QCoreApplication::processEvents();
        return painted.take();
    };
    // The first series on the empty chart's scale: its area below the line is new, so painted.
    pass(4000);
    const QRegion moved = pass(4500);
    EXPECT_FALSE(moved.isEmpty());
    const QRectF plot = chart.layoutForSize().plot;
    EXPECT_LT(moved.boundingRect().right(), plot.right() + 6);
    // Values up to half the scale leave the upper part of the plot as it is, and the rows below
    // the line's lowest ink (about 1000) down to the baseline, but not the time labels below.
    EXPECT_GT(moved.boundingRect().top(), plot.top() + plot.height() / 3);
    const int belowLine = qCeil(chart.layoutForSize().yFor(900)) + 4;
    EXPECT_FALSE(moved.intersects(QRect(0, belowLine, qRound(plot.right()), qFloor(plot.bottom()) - belowLine)));
    EXPECT_TRUE(moved.contains(QPoint(qRound(plot.center().x()), qCeil(plot.bottom()) + 8)));
    EXPECT_EQ(onScreen(), chart.grab().toImage().convertToFormat(QImage::Format_RGB32));
    // A peak near the top of the same scale, then gone again: painted, then wiped.
    for (const double last : {8000.0, 4500.0}) {
        EXPECT_LT(pass(last).boundingRect().top(), plot.top() + plot.height() / 4) << last;
        EXPECT_EQ(onScreen(), chart.grab().toImage().convertToFormat(QImage::Format_RGB32)) << last;
    }
    EXPECT_GT(pass(4500).boundingRect().top(), plot.top() + plot.height() / 3);
    EXPECT_EQ(pass(97'000), QRegion(chart.rect())); // a new scale
    EXPECT_EQ(onScreen(), chart.grab().toImage().convertToFormat(QImage::Format_RGB32));
    pass(97'000);
    // Points out of date order may take the line past the plot: the whole chart again.
    EXPECT_EQ(pass(97'000, true), QRegion(chart.rect()));
    EXPECT_EQ(onScreen(), chart.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// A page's chart over its own backdrop, passes moving its series and its time labels: what it
// repaints of each pass, over what it showed, is what a whole paint shows, at 1x, 1.25x and 2x.
TEST(MetricChartRepaint, RepaintsOverItsOwnBackdropShowWhatAWholePaintShows)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    // Values moving under the same largest one, so the scale holds and only the series moves.
    const auto pointsOfPass = [&](int k) {
        QList<HistoryPoint> points;
        for (int i = 0; i < 60; ++i) points.append({start.addingSeconds(2 * (i + k)), 6e9 + 1e8 * ((i + k) % 3)});
        return points;
    };
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        QWidget page;
        page.setAutoFillBackground(true);
        page.resize(430, 200);
        // A single point first, on the same scale: no area yet, so the first pass paints its
        // rows below the line.
        auto* chart = new MetricChart({{start, 6.2e9}}, Metric::memory, 180, &page);
        chart->setGeometry(13, 9, 400, 180);
        installBackdrop(chart, Backdrop::cardInterior);
        chart->takeOverBackdrop();
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        test::PaintedRegion painted(chart);
        const auto render = [&](const QRegion& region, QImage* onto) {
            if (onto->isNull()) {
                *onto = QImage((QSizeF(page.size()) * ratio).toSize(), QImage::Format_RGB32);
                onto->setDevicePixelRatio(ratio);
            }
            page.render(onto, region.boundingRect().topLeft(), region); // the region lands where it lies
        };
        QImage shown;
        render(QRegion(page.rect()), &shown);
        bool leftBelowTheLine = false;
        for (int k = 1; k <= 6; ++k) {
            painted.take();
            chart->setPoints(pointsOfPass(k));
            QCoreApplication::processEvents();
            const QRegion region = painted.take();
            ASSERT_FALSE(region.isEmpty()) << k;
            const QRectF plot = chart->layoutForSize().plot;
            leftBelowTheLine |= !region.contains(QPoint(qRound(plot.center().x()), qFloor(plot.bottom()) - 4));
            render(region.translated(chart->pos()), &shown);
            QImage whole;
            render(QRegion(page.rect()), &whole);
            EXPECT_EQ(shown, whole) << "pass " << k << " at " << ratio << "x";
        }
        EXPECT_TRUE(leftBelowTheLine) << ratio << "x";
    }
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

// The series is drawn the fast way under a plain painter; a painter that scales by a hair
// takes Qt's stroker instead. Both must give the same picture, at 1x and 2x, for a busy
// series (many tight turns) and for the shortest one.
TEST(MetricChartSeries, FastDrawingMatchesTheStroker)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    QList<HistoryPoint> busy;
    for (int i = 0; i < 150; ++i) busy.append({start.addingSeconds(2 * i), 50 + (i % 2 ? 20 : -20) + 15 * std::sin(i * 0.3)});
    const QList<HistoryPoint> shortest{{start, 20}, {start.addingSeconds(2), 70}};
    QList<HistoryPoint> high; // the area is strongest near the top
    for (int i = 0; i < 40; ++i) high.append({start.addingSeconds(2 * i), 92 + 4 * std::sin(i * 0.5)});
    const QSize size(700, 180);
    for (const auto& points : {busy, shortest, high}) {
        for (const qreal ratio : {1.0, 2.0}) {
            const auto render = [&](bool stroker) {
                QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                QPainter painter(&image);
                if (stroker) painter.scale(1.000000001, 1.000000001);
                paintMetricChart(painter, QRectF(QPointF(0, 0), size), points, Metric::cpu, std::nullopt, QPalette());
                return image;
            };
            const QImage fast = render(false);
            const QImage stroked = render(true);
            const auto difference = [&](int x, int y) {
                const QRgb a = fast.pixel(x, y);
                const QRgb b = stroked.pixel(x, y);
                return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            };
            // Antialiased edges may differ a little (about one pixel in a hundred shows it); a
            // missing, shifted or blurred line differs in far more.
            qint64 visible = 0;
            for (int y = 0; y < fast.height(); ++y) {
                for (int x = 0; x < fast.width(); ++x) visible += difference(x, y) > 96;
            }
            EXPECT_LT(visible, qint64(fast.width()) * fast.height() * 3 / 200)
                << points.size() << " points at " << ratio << "x";
            // Under the line the area is one smooth gradient: no seam where strips meet.
            const MetricChartLayout layout = MetricChartLayout::make(QRectF(QPointF(0, 0), size), points, Metric::cpu);
            double lowest = 100;
            for (const HistoryPoint& point : points) lowest = std::min(lowest, point.value);
            const int row = int(layout.yFor(lowest * 0.9) * ratio);
            int worst = 0;
            for (int x = int(std::ceil(layout.plot.left() * ratio)) + 4; x < int(layout.plot.right() * ratio) - 4; ++x)
                worst = std::max(worst, difference(x, row));
            EXPECT_LE(worst, 6) << points.size() << " points at " << ratio << "x";
        }
    }
}

// A value far off the scale must not make the fast drawing build an enormous picture or count
// pieces past what an integer holds; it draws what the stroker draws.
TEST(MetricChartSeries, AWildValueDrawsWhatTheStrokerDraws)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    for (const double wild : {1e300, -1e300, 1e12}) {
        const QList<HistoryPoint> points{{start, 50}, {start.addingSeconds(2), wild}, {start.addingSeconds(4), 50}};
        const auto render = [&](bool stroker) {
            QImage image(QSize(400, 180) * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Qt::white);
            QPainter painter(&image);
            if (stroker) painter.scale(1.000000001, 1.000000001);
            paintMetricChart(painter, QRectF(0, 0, 400, 180), points, Metric::cpu, std::nullopt, QPalette());
            return image;
        };
        const QImage fast = render(false);
        const QImage stroked = render(true);
        qint64 visible = 0;
        for (int y = 0; y < fast.height(); ++y) {
            for (int x = 0; x < fast.width(); ++x) {
                const QRgb a = fast.pixel(x, y);
                const QRgb b = stroked.pixel(x, y);
                visible += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 96;
            }
        }
        EXPECT_LT(visible, qint64(fast.width()) * fast.height() * 3 / 200) << wild;
    }
}

// The kept area gradients: each frame, colour and opacity gets its own, also once more have been
// asked for than are kept.
// A chart that fills its own backdrop and paints its series opaque over it shows the very pixels
// of the backdrop filling its repaint and the series blended over that: with rules under the line,
// the line on the baseline, a first point left of the plot (the line then left to Qt), at 1x and 2x.
TEST(MetricChartSeries, AnOpaqueSeriesShowsWhatTheBackdropAndTheBlendShow)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    const auto series = [&](const std::function<double(int)>& value) {
        QList<HistoryPoint> points;
        for (int i = 0; i < 60; ++i) points.append({start.addingSeconds(2 * i), value(i)});
        return points;
    };
    QList<HistoryPoint> leftOfPlot = series([](int i) { return 50 + 30 * std::sin(i * 0.3); });
    leftOfPlot.move(1, 0);
    const struct {
        const char* name;
        QList<HistoryPoint> points;
        bool opaque;
    } cases[] = {
        {"rules under the line", series([](int i) { return i % 2 ? 95.0 : 5.0 + i; }), true},
        {"line on the baseline", series([](int) { return 0.0; }), true},
        {"first point left of the plot", leftOfPlot, false},
    };
    const auto render = [](const QList<HistoryPoint>& points, bool ownBackdrop, qreal ratio) {
        QWidget page;
        page.setAutoFillBackground(true);
        page.resize(430, 200);
        auto* chart = new MetricChart(points, Metric::cpu, 180, &page);
        chart->setGeometry(13, 9, 400, 180);
        installBackdrop(chart, Backdrop::cardInterior);
        if (ownBackdrop) chart->takeOverBackdrop();
        QImage image((QSizeF(page.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        page.render(&image);
        return image;
    };
    for (const auto& c : cases) {
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage blended = render(c.points, false, ratio);
            const qint64 before = LineRaster::opaquePaints();
            EXPECT_EQ(render(c.points, true, ratio), blended) << c.name << " at " << ratio << "x";
            EXPECT_EQ(LineRaster::opaquePaints() > before, c.opaque) << c.name << " at " << ratio << "x";
        }
    }
}

TEST(MetricChartSeries, AreaFadeFollowsItsFrameColourAndOpacity)
{
    struct Case {
        QRectF rect;
        QColor colour;
        qreal topOpacity;
    };
    std::vector<Case> cases = {
        {{0, 0, 100, 50}, Qt::red, 0.3},
        {{0, 0, 100, 60}, Qt::red, 0.3},
        {{0, 0, 100, 50}, Qt::blue, 0.3},
        {{0, 0, 100, 50}, Qt::red, 0.2},
    };
    for (int i = 0; i < 12; ++i) cases.push_back({{double(i), 10, 80, 40}, QColor(10 * i, 132, 255), 0.28});
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const QLinearGradient& fade = areaFade(c.rect, c.colour, c.topOpacity);
            EXPECT_EQ(fade.start(), c.rect.topLeft());
            EXPECT_EQ(fade.finalStop(), c.rect.bottomLeft());
            ASSERT_EQ(fade.stops().size(), 2);
            EXPECT_EQ(fade.stops()[0].second, Style::withOpacity(c.colour, c.topOpacity));
            EXPECT_EQ(fade.stops()[1].second, Style::withOpacity(c.colour, 0));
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
