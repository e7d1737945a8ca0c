// The repaint of one sparkline and one metric chart with a busy series (values that swing on
// every sample, the worst case for the line), offscreen at 1x and 2x. Processor time per paint.

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/Sparkline.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>

namespace orvalis {
namespace {

QList<HistoryPoint> busySeries(int count)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    QList<HistoryPoint> points;
    for (int i = 0; i < count; ++i)
        points.append({start.addingSeconds(2 * i), 40 + (i % 2 ? 25 : -25) + 10 * std::sin(i * 0.2)});
    return points;
}

QImage target(QSize size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// Repaints `paint` into an image of `size` at the device ratio the benchmark's argument gives.
template <typename Paint>
void repaint(benchmark::State& state, QSize size, const Paint& paint)
{
    QImage image = target(size, qreal(state.range(0)));
    for (auto _ : state) {
        QPainter painter(&image);
        paint(painter, QRectF(QPointF(0, 0), size));
    }
}

void BM_Sparkline(benchmark::State& state)
{
    const QList<HistoryPoint> points = busySeries(150);
    repaint(state, {246, 40}, [&](QPainter& painter, const QRectF& rect) {
        paintSparkline(painter, rect, points, QColor(10, 132, 255), 100.0);
    });
}

void BM_MetricChart(benchmark::State& state)
{
    const QList<HistoryPoint> points = busySeries(150);
    repaint(state, {780, 180}, [&](QPainter& painter, const QRectF& rect) {
        paintMetricChart(painter, rect, points, Metric::cpu, std::nullopt, QPalette());
    });
}

// A live chart's repaint on a card, as a page's pass paints it: its backdrop filled first,
// points that swing between two passes' values. With the second argument the chart fills its
// own backdrop and paints its series opaque over it.
void BM_ChartOnCard(benchmark::State& state)
{
    QWidget page;
    page.setAutoFillBackground(true);
    page.resize(800, 200);
    auto* chart = new MetricChart({}, Metric::cpu, 180, &page);
    chart->setGeometry(10, 10, 780, 180);
    installBackdrop(chart, Backdrop::cardInterior);
    if (state.range(1) != 0) chart->takeOverBackdrop();
    const QList<HistoryPoint> passes[2] = {busySeries(150), busySeries(151).mid(1)};
    QImage image = target(chart->size(), qreal(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        chart->setPoints(passes[++i % 2]);
        chart->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    }
}

// A chart's line alone, as a window pass draws it when the samples swing between two values
// (the second argument apart, in pixels): about 155 samples across 769 pixels, each step an S
// between the two heights flattened into six pieces, the area below fading out. The wider the
// swing, the more columns are steep, a piece spanning many rows there.
void BM_ChartLine(benchmark::State& state)
{
    constexpr int samples = 155;
    constexpr int flattened = 6;
    constexpr qreal width = 769;
    constexpr qreal low = 60;
    const qreal high = low - qreal(state.range(1));
    QPolygonF line;
    for (int i = 0; i + 1 < samples; ++i) {
        const qreal from = i % 2 ? high : low;
        const qreal to = i % 2 ? low : high;
        for (int k = i == 0 ? 0 : 1; k <= flattened; ++k) {
            const qreal t = qreal(k) / flattened;
            line.append({(i + t) * width / (samples - 1), from + (to - from) * t * t * (3 - 2 * t)});
        }
    }
    const QRectF frame(0, 0, width, 64);
    QLinearGradient fade(frame.topLeft(), frame.bottomLeft());
    fade.setColorAt(0, QColor(10, 132, 255, 90));
    fade.setColorAt(1, QColor(10, 132, 255, 0));
    const LineRaster::Series series{line, frame.bottom(), fade, QColor(10, 132, 255), 2, frame};
    repaint(state, frame.size().toSize(), [&](QPainter& painter, const QRectF&) {
        if (!LineRaster::paint(painter, series)) state.SkipWithError("the line was left to Qt");
    });
}

BENCHMARK(BM_ChartLine)
    ->Args({1, 48})
    ->Args({2, 48})
    ->Args({1, 8})
    ->Args({2, 8})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Sparkline)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MetricChart)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ChartOnCard)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

} // namespace
} // namespace orvalis

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
