// The score ring's arc and shadow, offscreen at 1x and 2x, at the overview's size: an animation
// frame (the arc moves on every paint), a repaint of a ring that did not change, and the same
// frame through Qt's fills. Processor time of the whole process per paint, so work Qt hands to
// its thread pool counts too.

#include "app/UI/Kit/RingRaster.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace orvalis {
namespace {

constexpr qreal side = 150;
constexpr qreal lineWidth = 14;

RingRaster::Arc arc(qreal spanDegrees)
{
    const QColor colour(52, 199, 89);
    RingRaster::Arc ring;
    const qreal inset = lineWidth / 2 + 0.6 * lineWidth;
    ring.circle = QRectF(inset, inset, side - 2 * inset, side - 2 * inset);
    ring.spanDegrees = spanDegrees;
    ring.lineWidth = lineWidth;
    ring.startColour = QColor(52, 199, 89, 140);
    ring.endColour = colour;
    ring.shadowLayers = 6;
    ring.shadowRadius = 0.6 * lineWidth;
    ring.shadowColour = QColor(52, 199, 89, 10);
    return ring;
}

template <typename Paint>
void repaint(benchmark::State& state, const Paint& paint)
{
    const qreal ratio = qreal(state.range(0));
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    int frame = 0;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        paint(painter, frame++);
    }
}

// 82 % of the ring, moving by a sixteenth of a degree a frame.
qreal animatedSpan(int frame)
{
    return 295 + (frame % 64) / 16.0;
}

void BM_RingFrame(benchmark::State& state)
{
    repaint(state, [](QPainter& painter, int frame) { RingRaster::paint(painter, arc(animatedSpan(frame))); });
}

void BM_RingRepaint(benchmark::State& state)
{
    repaint(state, [](QPainter& painter, int) { RingRaster::paint(painter, arc(295)); });
}

void BM_RingFrameWithQt(benchmark::State& state)
{
    repaint(state, [](QPainter& painter, int frame) { RingRaster::paintWithQt(painter, arc(animatedSpan(frame))); });
}

BENCHMARK(BM_RingFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RingRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RingFrameWithQt)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
} // namespace orvalis
