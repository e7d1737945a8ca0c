#pragma once

#include <QLinearGradient>
#include <QPolygonF>

class QPainter;
class QPainterPath;

namespace orvalis {

// The outline of the polyline `line` drawn `width` wide with round ends, as one polygon to fill
// with the winding rule: mitred where the line bends gently, rounded where it turns sharply
// (where a mitre would reach far out or fold back over a short segment). Filling it costs a
// fraction of stroking the line with a pen and covers the same pixels. Repeated points are
// skipped; fewer than two distinct points give no outline, as a pen draws nothing there.
QPolygonF roundLineOutline(const QPolygonF& line, qreal width);

// The first subpath of `path` as a polyline, its curves flattened finely enough for the device
// `painter` draws on: within a fifth of a device pixel of the curve, so a 2x screen gets a curve
// as smooth as a 1x one. Pieces stay a couple of device pixels long; shorter ones add cost and
// nothing visible.
QPolygonF flattenedFor(const QPainter& painter, const QPainterPath& path);

// The monotone curve through `points` (ChartMath::monotonePath) as a polyline for the device
// `painter` draws on, within the same fifth of a device pixel, worked out from the points
// directly: a chart's line is rebuilt on every pass. Points a pixel or two apart mostly need no
// split at all.
QPolygonF monotoneLineFor(const QPainter& painter, const QList<QPointF>& points);

// The vertical gradient under a chart's line: `colour` at `topOpacity` at the top of `rect`, clear
// at its bottom. The last few asked for are kept, since the charts on screen repaint on every pass
// with the same ones.
const QLinearGradient& areaFade(const QRectF& rect, const QColor& colour, qreal topOpacity);

} // namespace orvalis
