#include "OrvalisWidget/Components/WidgetRing.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/Typography.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvalis {
namespace {

constexpr qreal minimumFraction = 0.001;
constexpr qreal tintedTrackOpacity = 0.18;
constexpr qreal arcStartOpacity = 0.55;
constexpr qreal shadowOpacity = 0.4;
constexpr qreal shadowRadiusScale = 0.5;

// The arc from the top, clockwise over `fraction` of the circle (Qt's angles run
// counter-clockwise from three o'clock).
QPainterPath arcPath(const QRectF& ring, qreal fraction)
{
    QPainterPath path;
    path.arcMoveTo(ring, 90);
    path.arcTo(ring, 90, -360 * fraction);
    return path;
}

} // namespace

qreal WidgetRing::arcFraction(int score)
{
    return qBound(minimumFraction, qreal(score) / 100, 1.0);
}

void WidgetRing::paint(WidgetCanvas& canvas, const QRectF& frame) const
{
    QPainter& painter = canvas.painter();
    const QPalette& palette = canvas.palette();
    const qreal side = qMin(frame.width(), frame.height());
    const QRectF box(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    const QRectF ring = box.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const QColor colour = Style::color(Style::scoreColor(score), palette);
    const QColor primary = Style::primaryText(palette);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tinted ? Style::withOpacity(primary, tintedTrackOpacity) : Style::tertiaryFill(palette),
                        lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);

    const qreal fraction = arcFraction(score);
    const QPainterPath arcShape = arcPath(ring, fraction);
    QPen arc(primary, lineWidth, Qt::SolidLine, Qt::RoundCap);
    if (!tinted) {
        // The shadow: a few wider, faint strokes under the arc, no offset.
        const qreal radius = shadowRadiusScale * lineWidth;
        for (const qreal spread : {radius, radius * 2 / 3, radius / 3}) {
            QPen shadow(Style::withOpacity(colour, shadowOpacity / 4), lineWidth + 2 * spread, Qt::SolidLine,
                        Qt::RoundCap);
            painter.strokePath(arcShape, shadow);
        }
        // Qt's conical gradient turns counter-clockwise from its angle; this one deepens from
        // the top clockwise over exactly the visible arc.
        // The round cap before the start lies just past the gradient's seam, so both ends of
        // the gradient hold the start colour; a full circle has no start to show.
        QConicalGradient gradient(ring.center(), 90);
        const QColor startColour = Style::withOpacity(colour, arcStartOpacity);
        gradient.setColorAt(0, fraction < 1 ? startColour : colour);
        gradient.setColorAt(1 - fraction, colour);
        gradient.setColorAt(1, startColour);
        arc.setBrush(QBrush(gradient));
    }
    painter.strokePath(arcShape, arc);
    painter.restore();

    // Three digits shrink a little rather than touch the ring.
    const QRectF inside = box.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
    canvas.drawShrinkingText(inside, QString::number(score), Typography::font(fontSize, QFont::Bold), 0.7, primary,
                             Qt::AlignCenter);
}

} // namespace orvalis
