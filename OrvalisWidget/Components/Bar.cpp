/*
 * Paints a memory-share bar: a full-width capsule track in the tertiary fill, then a capsule as
 * wide as the clamped fraction over it, in the bar's colour or, when tinted, the primary text
 * colour.
 */
#include "OrvalisWidget/Components/Bar.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "app/UI/Kit/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvalis {
namespace {

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    // A corner radius of half the height turns the rectangle into a capsule; for the 3-high bar
    // that is 1.5 at each end.
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

} // namespace

qreal Bar::fillWidth(double fraction, qreal width)
{
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // Example: fraction 0.002 of width 120 gives 0.24, which is raised to 3, so the fill becomes a
    // circle as wide as the bar is high.
    return qMax(qreal(width * clamped), height);
}

void Bar::paint(WidgetCanvas& canvas, const QRectF& frame) const
{
    const QRectF track(frame.left(), frame.center().y() - height / 2, frame.width(), height);
    const QRectF filled(track.left(), track.top(), fillWidth(fraction, track.width()), height);
    QPainter& painter = canvas.painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(track), Style::tertiaryFill(canvas.palette()));
    fillGradientShape(painter, capsule(filled), filled, tinted ? Style::primaryText(canvas.palette()) : color);
    painter.restore();
}

} // namespace orvalis
