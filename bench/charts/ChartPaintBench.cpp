// One chart's live repaint as a window pass makes it: a metric chart on a card and a sparkline,
// each given the next pass's points (the oldest dropped, one added two seconds on, values that
// swing on every sample, the worst case for the line) and repainted, offscreen at 1x and 2x;
// beside them a whole paint of the chart (a new size, scale or range, a hover) and the score
// ring's repaint and animation frame. Processor time of the whole process per paint, so work
// Qt hands to its thread pool counts too. The budget: a chart's live repaint at most what the
// hand-written rasteriser it replaced took for the same pass, printed at the end. That figure
// depends on the machine and its load: to compare, run this bench of the tree before the
// rasteriser went beside this one.

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/ScoreRing.h"
#include "app/UI/Kit/Sparkline.h"

#include "bench/RatioReporter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace orvalis {
namespace {

constexpr int livePoints = 150;

// The live window after `pass` passes.
QList<HistoryPoint> busyWindow(int pass)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    QList<HistoryPoint> points;
    for (int i = pass; i < pass + livePoints; ++i)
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

// A widget on a card on a page, as a page lays it out; `setPoints` gives it a pass's points.
template <typename Widget, typename SetPoints>
void livePass(benchmark::State& state, Widget* widget, QSize size, const SetPoints& setPoints)
{
    QWidget page;
    page.setAutoFillBackground(true);
    page.resize(size + QSize(20, 20));
    widget->setParent(&page);
    widget->setGeometry(QRect(QPoint(10, 10), size));
    installBackdrop(widget, Backdrop::cardInterior);
    QImage image = target(size, qreal(state.range(0)));
    int pass = 0;
    // The first pass paints the whole series; the steady state is the rest.
    setPoints(*widget, busyWindow(pass++));
    widget->render(&image);
    for (auto _ : state) {
        setPoints(*widget, busyWindow(pass++));
        widget->render(&image);
    }
}

void BM_ChartLivePass(benchmark::State& state)
{
    livePass(state, new MetricChart({}, Metric::cpu, 180), {780, 180},
             [](MetricChart& chart, const QList<HistoryPoint>& points) { chart.setPoints(points); });
}

void BM_SparklineLivePass(benchmark::State& state)
{
    livePass(state, new Sparkline({}, QColor(10, 132, 255), 100.0), {246, 40},
             [](Sparkline& line, const QList<HistoryPoint>& points) { line.setPoints(points); });
}

void BM_ChartWholePaint(benchmark::State& state)
{
    const QList<HistoryPoint> points = busyWindow(0);
    QImage image = target({780, 180}, qreal(state.range(0)));
    for (auto _ : state) {
        QPainter painter(&image);
        paintMetricChart(painter, QRectF(0, 0, 780, 180), points, Metric::cpu, std::nullopt, QPalette());
    }
}

// The overview's ring (150 px, line 14): a repaint of the same score, and animation frames, the
// arc's end moving a little on every one.
void ringPaint(benchmark::State& state, bool animating)
{
    QImage image = target({150, 150}, qreal(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        const qreal score = animating ? 82 + (frame++ % 64) / 64.0 : 82;
        QPainter painter(&image);
        paintScoreRing(painter, QRectF(0, 0, 150, 150), score, 82, 14, true, QPalette());
    }
}

void BM_RingRepaint(benchmark::State& state)
{
    ringPaint(state, false);
}

void BM_RingFrame(benchmark::State& state)
{
    ringPaint(state, true);
}

BENCHMARK(BM_ChartLivePass)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SparklineLivePass)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ChartWholePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RingRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RingFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
} // namespace orvalis

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    orvalis::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The rasteriser's live repaint of the same chart on an idle machine, before it went.
    constexpr double rasteriserMicroseconds[] = {134, 325};
    for (int ratio = 1; ratio <= 2; ++ratio) {
        const auto found = reporter.cpuTimes.lower_bound("BM_ChartLivePass/" + std::to_string(ratio) + "/");
        if (found == reporter.cpuTimes.end() || found->first.rfind("BM_ChartLivePass/" + std::to_string(ratio), 0) != 0)
            continue;
        std::printf("chart live repaint at %dx: %.1f us of processor time (budget: the rasteriser's, %.0f us on an "
                    "idle machine)\n",
                    ratio, found->second, rasteriserMicroseconds[ratio - 1]);
    }
    return 0;
}
