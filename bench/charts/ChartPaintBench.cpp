// The repaint of one sparkline and one metric chart with a busy series (values that swing on
// every sample, the worst case for the line), offscreen at 1x and 2x. Processor time per paint.

#include "app/UI/Kit/DevicePixels.h"
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/RasterBlend.h"
#include "app/UI/Kit/Sparkline.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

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

// A chart's picture (clear above a line, a translucent fade below) blended onto a window's
// opaque pixels: through Qt's painter (0) or straight into the image (1).
void BM_BlendPicture(benchmark::State& state)
{
    QImage picture(780, 150, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, y < 30 + (x % 40) ? 0u : qPremultiply(qRgba(10, 132, 255, 120 - y / 2)));
    }
    QImage window(1100, 760, QImage::Format_ARGB32_Premultiplied);
    window.fill(QColor(236, 236, 236));
    for (auto _ : state) {
        QPainter painter(&window);
        if (state.range(0) == 0 || !RasterBlend::intoPaintedImage(painter, picture, 200, 300, 780, 150))
            DevicePixels::blendWithQt(painter, picture, 200, 300, 780, 150);
    }
}

BENCHMARK(BM_BlendPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Sparkline)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MetricChart)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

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
