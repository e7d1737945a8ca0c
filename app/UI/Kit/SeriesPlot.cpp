#include "app/UI/Kit/SeriesPlot.h"

#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/Style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvalis {
namespace {

// How far a value may lie off the plot, in painter units: far enough that no line from the
// plot to it bends within sight, near enough for the rasteriser's arithmetic.
constexpr qreal farOff = 1e5;

bool sameLook(const SeriesFrame& a, const SeriesFrame& b)
{
    return a.plot == b.plot && a.top == b.top && a.fade == b.fade && a.clip == b.clip && a.colour == b.colour
           && a.lineWidth == b.lineWidth && a.areaTopOpacity == b.areaTopOpacity;
}

// The same reading: a value that is not a number equals another that is not.
bool samePoint(const HistoryPoint& a, const HistoryPoint& b)
{
    return a.date == b.date && (a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)));
}

// The pieces of the curve through `mapped` from the point at `from` to the one at `to`, and the
// area under them; the highest point of the line, or none. The curve is flattened at the device's
// resolution and drawn as a polyline: Qt strokes a polyline in half the time it strokes the
// curve, to the same pixels.
std::optional<qreal> drawSeries(QPainter& painter, const SeriesFrame& frame, const QList<QPointF>& mapped, qsizetype from = 0,
                qsizetype to = -1)
{
    if (mapped.size() < 2) return std::nullopt; // no point or a single one: no line, no area
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.type() <= QTransform::TxScale && device.m11() > 0 ? device.m11() : 1;
    QPolygonF line = ChartMath::monotonePath(mapped, from, to)
                         .toSubpathPolygons(QTransform::fromScale(ratio, ratio))
                         .value(0);
    if (line.size() < 2) return std::nullopt;
    qreal top = qInf();
    for (QPointF& point : line) {
        point /= ratio;
        top = std::min(top, point.y());
    }
    QLinearGradient fade(frame.fade.topLeft(), frame.fade.bottomLeft());
    fade.setColorAt(0, Style::withOpacity(frame.colour, frame.areaTopOpacity));
    fade.setColorAt(1, Style::withOpacity(frame.colour, 0));
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF area = line;
    area.append({line.last().x(), frame.plot.bottom()});
    area.append({line.first().x(), frame.plot.bottom()});
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawPolygon(area);
    painter.setPen(QPen(frame.colour, frame.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    return top;
}

} // namespace

SeriesMapping SeriesMapping::make(const SeriesFrame& frame, qreal ratio, double keptPixelsPerSecond)
{
    SeriesMapping mapping;
    mapping.ratio = ratio;
    mapping.rightEdge = frame.plot.right() * ratio;
    const double span = frame.end.timeIntervalSince(frame.start);
    if (!(span > 0) || !std::isfinite(span)) return mapping;
    const double exact = frame.plot.width() * ratio / span;
    if (!(exact > 0) || !std::isfinite(exact)) return mapping;
    // Passes a few milliseconds more or less than their cadence apart keep the scale while the
    // first date stays within half a pixel of the plot's left edge.
    const bool keeps = keptPixelsPerSecond > 0 && std::abs(exact - keptPixelsPerSecond) * span < 0.5;
    mapping.pixelsPerSecond = keeps ? keptPixelsPerSecond : exact;
    mapping.endPixel = std::floor(frame.end.secondsSince1970 * mapping.pixelsPerSecond);
    return mapping;
}

qreal SeriesMapping::xFor(const SeriesFrame& frame, Date date) const
{
    if (!(pixelsPerSecond > 0)) return frame.plot.center().x();
    const double back = endPixel - std::floor(date.secondsSince1970 * pixelsPerSecond);
    return std::clamp((rightEdge - back) / ratio, frame.plot.left() - farOff, frame.plot.right() + farOff);
}

QList<QPointF> SeriesMapping::mapped(const SeriesFrame& frame, const QList<HistoryPoint>& points) const
{
    QList<QPointF> out;
    out.reserve(points.size());
    const QRectF& plot = frame.plot;
    for (const HistoryPoint& point : points) {
        const qreal y = plot.bottom() - point.value / frame.top * plot.height();
        out.append({xFor(frame, point.date), std::clamp(y, plot.top() - farOff, plot.bottom() + farOff)});
    }
    return out;
}

void paintSeries(QPainter& painter, const SeriesFrame& frame, const QList<HistoryPoint>& points)
{
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.type() <= QTransform::TxScale && device.m11() > 0 ? device.m11() : 1;
    painter.save();
    painter.setClipRect(frame.clip, Qt::IntersectClip);
    drawSeries(painter, frame, SeriesMapping::make(frame, ratio).mapped(frame, points));
    painter.restore();
}

void SeriesPlot::paint(QPainter& painter, const SeriesFrame& frame, const QList<HistoryPoint>& points)
{
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.m11();
    // The line's ink around the plot, within the clip.
    const qreal ink = frame.lineWidth + 1;
    const QRectF reach = frame.plot.adjusted(-ink, -ink, ink, ink) & frame.clip;
    const QRect pixels = QRectF(reach.topLeft() * ratio, reach.bottomRight() * ratio).toAlignedRect();
    if (device.type() > QTransform::TxScale || !(ratio > 0) || ratio != device.m22() || pixels.isEmpty()
        || pixels.width() > 8192 || pixels.height() > 8192) {
        paintSeries(painter, frame, points);
        return;
    }
    const bool kept = !pixmap_.isNull() && sameLook(frame, frame_) && pixels == pixels_ && ratio == mapping_.ratio;
    const SeriesMapping mapping = SeriesMapping::make(frame, ratio, kept ? mapping_.pixelsPerSecond : 0);
    frame_ = frame;
    pixels_ = pixels;
    const bool same = kept && mapping.pixelsPerSecond == mapping_.pixelsPerSecond
                      && mapping.endPixel == mapping_.endPixel && points.size() == points_.size()
                      && std::equal(points.cbegin(), points.cend(), points_.cbegin(), samePoint);
    if (!same && !(kept && scroll(mapping, points))) drawWhole(mapping, points);
    // Only the rows with ink: mostly the plot above the series is clear.
    const QRectF shown(0, inkTop_, pixels_.width(), pixels_.height() - inkTop_);
    if (!shown.isEmpty())
        painter.drawPixmap(QRectF((QPointF(pixels_.topLeft()) + shown.topLeft()) / ratio, shown.size() / ratio), pixmap_,
                           shown);
}

qreal SeriesPlot::xFor(const SeriesFrame& frame, Date date) const
{
    if (!pixmap_.isNull() && sameLook(frame, frame_) && frame.start == frame_.start && frame.end == frame_.end)
        return mapping_.xFor(frame_, date);
    return SeriesMapping::make(frame, pixmap_.isNull() ? 1 : mapping_.ratio).xFor(frame, date);
}

void SeriesPlot::drawWhole(const SeriesMapping& mapping, const QList<HistoryPoint>& points)
{
    if (pixmap_.size() != pixels_.size()) pixmap_ = QPixmap(pixels_.size());
    pixmap_.setDevicePixelRatio(mapping.ratio);
    pixmap_.fill(Qt::transparent);
    QPainter canvas(&pixmap_);
    canvas.translate(-QPointF(pixels_.topLeft()) / mapping.ratio);
    inkTop_ = pixels_.height();
    markInk(drawSeries(canvas, frame_, mapping.mapped(frame_, points)), mapping.ratio);
    mapping_ = mapping;
    points_ = points;
    ++wholeDraws_;
}

bool SeriesPlot::scroll(const SeriesMapping& mapping, const QList<HistoryPoint>& points)
{
    // The points kept are the last ones drawn from where the new first one was, the new ones
    // follow them; the same scale puts each kept date the same whole pixels further left.
    if (points.isEmpty() || !(mapping.pixelsPerSecond > 0) || mapping.pixelsPerSecond != mapping_.pixelsPerSecond)
        return false;
    const auto first = std::find_if(points_.cbegin(), points_.cend(),
                                    [&](const HistoryPoint& point) { return samePoint(point, points.first()); });
    const qsizetype kept = points_.cend() - first;
    if (kept < 4 || kept > points.size() || !std::equal(first, points_.cend(), points.cbegin(), samePoint))
        return false;
    // Strips are worked out by index, which holds while every point is drawn in date order.
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (!(points[i].date > points[i - 1].date) || !std::isfinite(points[i].value)) return false;
    }
    if (!std::isfinite(points.first().value)) return false;
    const double moved = mapping.endPixel - mapping_.endPixel;
    if (!(moved >= 0) || moved >= pixels_.width()) return false;
    pixmap_.scroll(-int(moved), 0, pixmap_.rect());

    // The curve changed only next to its ends: where points went, the first piece now starts
    // the line; where points came, the last kept point gained a neighbour, which bends the piece
    // before it.
    const QList<QPointF> mapped = mapping.mapped(frame_, points);
    const qreal ratio = mapping.ratio;
    const qreal ink = frame_.lineWidth * ratio / 2 + 2;
    const auto column = [&](qsizetype i) { return mapped[i].x() * ratio - pixels_.left(); };
    if (first != points_.cbegin()) redrawColumns(mapping, mapped, 0, int(std::ceil(column(1) + ink)));
    if (points.size() > kept || moved > 0)
        redrawColumns(mapping, mapped, int(std::floor(column(kept - 2) - ink)), pixels_.width());
    mapping_ = mapping;
    points_ = points;
    ++scrolls_;
    return true;
}

void SeriesPlot::redrawColumns(const SeriesMapping& mapping, const QList<QPointF>& mapped, int left, int right)
{
    left = std::max(left, 0);
    right = std::min(right, pixels_.width());
    if (left >= right) return;
    const qreal ratio = mapping.ratio;
    const QRectF strip(left / ratio, 0, (right - left) / ratio, pixels_.height() / ratio);
    QPainter canvas(&pixmap_);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(strip, Qt::transparent);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setClipRect(strip);
    canvas.translate(-QPointF(pixels_.topLeft()) / ratio);

    // The pieces whose ink reaches into the strip, from a point and to a point whose cap and
    // edge of area lie outside it.
    const qreal from = (pixels_.left() + left) / ratio;
    const qreal to = (pixels_.left() + right) / ratio;
    const qreal reach = frame_.lineWidth / 2 + 2 / ratio;
    const qsizetype n = mapped.size();
    qsizetype a = 0;
    while (a + 1 < n && mapped[a + 1].x() + reach < from) ++a;
    while (a > 0 && mapped[a].x() > from - reach) --a;
    qsizetype b = n - 1;
    while (b > a && mapped[b - 1].x() - reach > to) --b;
    while (b + 1 < n && mapped[b].x() < to + reach) ++b;
    markInk(drawSeries(canvas, frame_, mapped, a, b), ratio);
}

void SeriesPlot::markInk(std::optional<qreal> top, qreal ratio)
{
    if (!top) return;
    const qreal row = *top * ratio - pixels_.top() - (frame_.lineWidth * ratio / 2 + 2);
    inkTop_ = std::clamp(int(std::floor(std::max<qreal>(row, -1))), 0, std::min(inkTop_, pixels_.height()));
}

} // namespace orvalis
