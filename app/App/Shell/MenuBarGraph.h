#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

namespace orvalis::MenuBarGraph {

// The tiny processor-and-memory picture of the "graphs" label, in points.
inline constexpr QSizeF size{38, 16};
inline constexpr int maximumBars = 14;

// The geometry in the picture's own coordinates: origin at the bottom-left corner, y up.
// One bar per processor percentage (the newest maximumBars, oldest at the left); every bar
// is at least 1 high, also for 0, negative or unreadable values, and at most 14.
QList<QRectF> barRects(const QList<double>& cpu);
// The memory gauge's rounded outline (already inset by half a line).
QRectF gaugeOutline();
inline constexpr qreal gaugeCornerRadius = 1.2;
// The gauge's fill for a memory fraction, clamped to 0...1, growing from the bottom.
QRectF gaugeFill(double memory);

// The picture drawn in one colour (the tray has no template tinting, so the caller picks the
// ink), at `devicePixelRatio` pixels per point.
QImage image(const QList<double>& cpu, double memory, const QColor& ink, qreal devicePixelRatio);

} // namespace orvalis::MenuBarGraph
