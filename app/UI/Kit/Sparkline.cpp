#include "app/UI/Kit/Sparkline.h"

#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/Style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvalis {

namespace {

constexpr qreal lineWidth = 1.5;
// How far the line's outline reaches beside its points: half the width, or a mitre's twice that.
constexpr qreal outlineReach = lineWidth;
// Filled in strips this many device pixels wide: the rasteriser keeps each pixel row's cells in a
// list it walks for every new cell, so a long or jagged line costs far less in narrow pieces.
constexpr int stripPixels = 24;

// Calls `draw` with the stretch of `line` that reaches into each strip, clipped to the strip.
// The strips split the device pixels exactly, so the picture is the one a single fill gives.
void paintInStrips(QPainter& painter, const QPolygonF& line, const QRectF& bounds,
                   const std::function<void(const QPolygonF&)>& draw)
{
    const QTransform device = painter.deviceTransform();
    const auto byX = [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); };
    const qreal scale = device.m11();
    const qreal dx = device.dx();
    const qreal first = std::floor((line.first().x() - outlineReach) * scale + dx);
    const qreal last = std::ceil((line.last().x() + outlineReach) * scale + dx);
    // After the clock stepped back the line may turn back on itself: then it is drawn whole.
    if (device.type() > QTransform::TxScale || !(scale > 0) || !std::is_sorted(line.begin(), line.end(), byX)
        || !(last - first > 2 * stripPixels)) {
        draw(line);
        return;
    }
    qsizetype begin = 0;
    for (qreal column = first; column < last; column += stripPixels) {
        const qreal left = (column - dx) / scale;
        const qreal right = (column + stripPixels - dx) / scale;
        while (begin + 1 < line.size() && line[begin + 1].x() <= left - outlineReach) ++begin;
        qsizetype end = begin;
        while (end + 1 < line.size() && line[end].x() < right + outlineReach) ++end;
        painter.save();
        painter.setClipRect(QRectF(left, bounds.top() - outlineReach, right - left, bounds.height() + 2 * outlineReach),
                            Qt::IntersectClip);
        draw(line.mid(begin, end - begin + 1));
        painter.restore();
    }
}

} // namespace

void paintSparkline(QPainter& painter, const QRectF& bounds, const QList<HistoryPoint>& points, const QColor& color,
                    std::optional<double> maxValue)
{
    if (points.isEmpty()) return;
    // The line is plotted half its width inside the frame, so a flat line at 0 or at the top is
    // drawn whole rather than cut in half by the frame's edge.
    const QRectF rect = bounds.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const double top = ChartMath::sparklineTop(points, maxValue);
    const double span = points.last().date.timeIntervalSince(points.first().date);
    QList<QPointF> mapped;
    mapped.reserve(points.size());
    for (const HistoryPoint& point : points) {
        const qreal x = span > 0 ? rect.left() + point.date.timeIntervalSince(points.first().date) / span * rect.width()
                                 : rect.center().x();
        mapped.append({x, rect.bottom() - point.value / top * rect.height()});
    }

    // The curve is flattened once, at the device's resolution, and both the area and the line
    // are filled polygons: a sparkline repaints on every pass, and a pen's stroker costs several
    // times a fill for the same pixels.
    const QTransform device = painter.deviceTransform();
    const qreal scale = std::max<qreal>(1, std::sqrt(std::abs(device.determinant())));
    const QList<QPolygonF> flattened = ChartMath::monotonePath(mapped).toSubpathPolygons(QTransform::fromScale(scale, scale));
    if (flattened.isEmpty()) return;
    const QPolygonF line = QTransform::fromScale(1 / scale, 1 / scale).map(flattened.first());

    if (line.size() < 2) return; // a single point: no line, no area
    QLinearGradient fade(bounds.topLeft(), bounds.bottomLeft());
    fade.setColorAt(0, Style::withOpacity(color, Style::Opacity::sparklineAreaTop));
    fade.setColorAt(1, Style::withOpacity(color, 0));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    paintInStrips(painter, line, bounds, [&](const QPolygonF& part) {
        QPolygonF area;
        area.reserve(part.size() + 2);
        area.append(QPointF(part.first().x(), rect.bottom()));
        area.append(part);
        area.append(QPointF(part.last().x(), rect.bottom()));
        painter.setBrush(fade);
        painter.drawPolygon(area);
        painter.setBrush(color);
        painter.drawPolygon(roundLineOutline(part, lineWidth), Qt::WindingFill);
    });
    painter.restore();
}

Sparkline::Sparkline(QList<HistoryPoint> points, QColor color, std::optional<double> maxValue, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), color_(color), maxValue_(maxValue)
{
}

void Sparkline::setPoints(const QList<HistoryPoint>& points)
{
    points_ = points;
    update();
}

void Sparkline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSparkline(painter, QRectF(rect()), points_, color_, maxValue_);
}

} // namespace orvalis
