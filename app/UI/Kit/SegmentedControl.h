#pragma once

#include <QRectF>
#include <QStringList>

class QPainter;
class QPalette;

namespace orvalis {

// The look of a segmented picker: a rounded track, a raised thumb under the selected segment
// and hairlines between the others. Pickers that choose among a few named options share it.
inline constexpr int segmentedControlHeight = 24;

void paintSegmentedControl(QPainter& painter, const QRectF& rect, const QStringList& labels, qsizetype selected,
                           const QPalette& palette);
// The segment under a horizontal position in a control `width` wide; -1 when none.
qsizetype segmentAt(qreal x, qreal width, qsizetype count);
// A segment's area, for tests that click it.
QRectF segmentRect(const QRectF& rect, qsizetype index, qsizetype count);

} // namespace orvalis
