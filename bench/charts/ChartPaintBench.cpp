// The repaint of one sparkline and one metric chart with a busy series (values that swing on
// every sample, the worst case for the line), offscreen at 1x and 2x. Processor time per paint.

#include "app/UI/Kit/MetricChart.h"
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

void BM_Sparkline(benchmark::State& state)
{
    const qreal ratio = qreal(state.range(0));
    const QList<HistoryPoint> points = busySeries(150);
    QImage image = target({246, 40}, ratio);
    for (auto _ : state) {
        QPainter painter(&image);
        paintSparkline(painter, QRectF(0, 0, 246, 40), points, QColor(10, 132, 255), 100.0);
    }
}

void BM_MetricChart(benchmark::State& state)
{
    const qreal ratio = qreal(state.range(0));
    const QList<HistoryPoint> points = busySeries(150);
    QImage image = target({780, 180}, ratio);
    for (auto _ : state) {
        QPainter painter(&image);
        paintMetricChart(painter, QRectF(0, 0, 780, 180), points, Metric::cpu, std::nullopt, QPalette());
    }
}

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
