/*
 * Draws the segmented control and maps positions onto its segments. Segments split the width
 * evenly, so segmentRect and segmentAt agree on every boundary. The track is filled first, then
 * each segment gets either the raised thumb or a leading hairline, and then its centred label.
 */
#include "app/UI/Kit/SegmentedControl.h"

#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

constexpr qreal radius = 7;
constexpr qreal inset = 2;

} // namespace

QRectF segmentRect(const QRectF& rect, qsizetype index, qsizetype count)
{
    // No segments gives an empty rect; `index` is not range-checked.
    if (count <= 0) return {};
    const qreal width = rect.width() / qreal(count);
    return {rect.left() + qreal(index) * width, rect.top(), width, rect.height()};
}

qsizetype segmentAt(qreal x, qreal width, qsizetype count)
{
    if (count <= 0 || width <= 0 || x < 0 || x >= width) return -1;
    // The min keeps rounding at the right edge from producing `count`. For example, width 90 and
    // count 3 give segments 30 wide, and x = 45 gives floor(1.5) = 1.
    return std::min(count - 1, qsizetype(std::floor(x / (width / qreal(count)))));
}

void paintSegmentedControl(QPainter& painter, const QRectF& rect, const QStringList& labels, qsizetype selected,
                           const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(rect, radius, radius);
    painter.fillPath(track, Style::tertiaryFill(palette));

    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QRectF segment = segmentRect(rect, i, labels.size());
        const bool isSelected = i == selected;
        if (isSelected) {
            QPainterPath thumb;
            // The thumb is inset by 2 and its radius is reduced by the same amount, so its corners
            // follow the track's.
            thumb.addRoundedRect(segment.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
            painter.fillPath(thumb, Style::isDark(palette) ? Style::tertiaryFill(palette).lighter(250)
                                                           : palette.color(QPalette::Base));
        } else if (i > 0 && i - 1 != selected) {
            painter.setPen(QPen(Style::separator(palette), 1));
            painter.drawLine(QPointF(segment.left(), rect.top() + 6), QPointF(segment.left(), rect.bottom() - 6));
        }
        // Only the selected label is drawn demibold.
        painter.setFont(Typography::font(Typography::TextStyle::callout, isSelected ? QFont::DemiBold : QFont::Normal));
        painter.setPen(Style::primaryText(palette));
        painter.drawText(segment, Qt::AlignCenter, labels[i]);
    }
    painter.restore();
}

} // namespace orvalis
