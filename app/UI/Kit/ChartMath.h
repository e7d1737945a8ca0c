#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace orvalis::ChartMath {

// A monotone cubic through the points (x increasing): between two neighbours the curve never
// leaves their vertical range, so a chart never shows a value that was not sampled. Points
// with a non-finite coordinate are left out.
QPainterPath monotonePath(const QList<QPointF>& points);
// The same curve closed down to `baselineY`, for the area under a line.
QPainterPath monotoneArea(const QList<QPointF>& points, qreal baselineY);

// About `desired` evenly spaced round values from 0 up to `maximum` (1, 2, 2.5 or 5 times a
// power of ten apart), 0 and every tick ≤ maximum included. Empty for a maximum that is not a
// positive finite number.
QList<double> valueTicks(double maximum, int desired);

// About `desired` round instants (seconds since 1970) within [start, end], aligned in local
// time given the zone's offset from UTC in seconds.
QList<double> timeTicks(double start, double end, int desired, int utcOffsetSeconds);

} // namespace orvalis::ChartMath
