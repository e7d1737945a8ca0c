#pragma once

#include <QPolygonF>

namespace orvalis {

// The outline of the polyline `line` drawn `width` wide with round ends, as one polygon to fill
// with the winding rule: mitred where the line bends gently, rounded where it turns sharply
// (where a mitre would reach far out or fold back over a short segment). Filling it costs a
// fraction of stroking the line with a pen and covers the same pixels. Repeated points are
// skipped; fewer than two distinct points give no outline, as a pen draws nothing there.
QPolygonF roundLineOutline(const QPolygonF& line, qreal width);

} // namespace orvalis
