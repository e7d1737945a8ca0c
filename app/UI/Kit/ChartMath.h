#pragma once

#include "app/Core/History/HistoryPoint.h"
#include "app/Core/Values/Metric.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>

#include <optional>

namespace orvalis::ChartMath {

// The top of a metric chart's fixed scale: 100 for processor and graphics percentages, else
// 1.2 × the largest value but at least a floor per metric (1 GiB memory, 10 kB/s disk and
// network, 5 W energy). Values that are not finite are left out.
double yMax(Metric metric, const QList<HistoryPoint>& points);

// A live series spans less than an hour; it only chooses the time-label format.
bool isLive(const QList<HistoryPoint>& points);

// The point whose date is nearest to `date`; on a tie the earlier one in the list.
std::optional<qsizetype> nearestIndex(const QList<HistoryPoint>& points, Date date);

// The top of a sparkline's scale: `maxValue` when given, else 1.15 × the largest value but at
// least 0.0001, and 1.15 with no points. A given maximum that is not a positive finite number
// counts as not given, so the scale never collapses to nothing.
double sparklineTop(const QList<HistoryPoint>& points, std::optional<double> maxValue);

// A monotone cubic through the points (x increasing): between two neighbours the curve never
// leaves their vertical range, so a chart never shows a value that was not sampled. Points
// with a non-finite coordinate are left out.
// Of the finite points, the pieces from the one at `from` to the one at `to` (-1: the last): each
// piece takes its bends from its neighbours in the whole list, so a part of a chart redrawn
// alone matches the whole curve.
QPainterPath monotonePath(const QList<QPointF>& points, qsizetype from = 0, qsizetype to = -1);
// The same curve closed down to `baselineY`, for the area under a line.
QPainterPath monotoneArea(const QList<QPointF>& points, qreal baselineY, qsizetype from = 0, qsizetype to = -1);

// About `desired` evenly spaced round values from 0 up to `maximum` (1, 2, 2.5 or 5 times a
// power of ten apart, counted in `unit`s), 0 and every tick ≤ maximum included. Empty for a
// maximum that is not a positive finite number.
QList<double> valueTicks(double maximum, int desired, double unit = 1);

// About `desired` round instants (seconds since 1970) within [start, end], aligned in local
// time given the zone's offset from UTC in seconds.
QList<double> timeTicks(double start, double end, int desired, int utcOffsetSeconds);

} // namespace orvalis::ChartMath
