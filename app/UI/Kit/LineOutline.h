#pragma once

#include <QPolygonF>
#include <QRectF>

#include <functional>

class QBrush;
class QColor;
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

// Fills the area between the polyline `line` (x never decreasing) and `baselineY` below it with
// `brush`: the band the line crosses as a polygon, and below its lowest point, from a whole
// device pixel row down, a plain rectangle, which costs a fraction of the same rows in a shape.
void fillBelowLine(QPainter& painter, const QPolygonF& line, qreal baselineY, const QBrush& brush);

// Draws the polyline `line` with an opaque `colour`, `width` wide with round ends, as straight
// segments through Qt's fast line path: its general stroker takes many times as long for a busy
// line. Each segment reaches half a device pixel back over the one before, which closes the
// hairline gaps that path leaves where segments merely meet; the overlap is too short to darken
// the edges, and the opaque colour hides it inside the line. Pieces should be a couple of device
// pixels long or more (as `flattenedFor` gives them): where much shorter ones meet, that path
// loses coverage.
void strokeLineSegments(QPainter& painter, const QPolygonF& line, const QColor& colour, qreal width);

// Calls `draw` once per vertical strip of device pixels the line crosses, clipped to the strip,
// with the stretch of the line that comes within `reach` of it; what `draw` fills must lie
// within `reach` of the stretch, or below it inside `bounds`. The strips split the pixels
// exactly, so the picture is the one a single call gives; it costs less because the rasteriser
// keeps each pixel row's cells in a list it walks for every new cell. A line that turns back
// in x, or a rotated painter, gets the single call.
void paintLineInStrips(QPainter& painter, const QPolygonF& line, const QRectF& bounds, qreal reach,
                       const std::function<void(const QPolygonF&)>& draw);

} // namespace orvalis
