/*
 * Draws the keyboard focus ring and decides when it shows: only while the widget has focus and its
 * window carries WA_KeyboardFocusChange.
 */
#include "app/UI/Kit/FocusRing.h"

#include "app/UI/Kit/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace orvalis {

void updateFocusRing(QWidget& widget)
{
    // Without the keyboard's focus changes no ring is drawn: the picture stays as it was.
    if (widget.window()->testAttribute(Qt::WA_KeyboardFocusChange)) widget.update();
}

bool showsFocusRing(const QWidget& widget)
{
    if (!widget.hasFocus()) return false;
    const QWidget* window = widget.window();
    return window && window->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Style::accent(palette), focusRingWidth));
    // The pen straddles the path, so insetting by half the width keeps the stroke inside rect;
    // width 2 and radius 7 give an inset of 1 and corners of 6, whose outer edge rounds at 7.
    const qreal half = focusRingWidth / 2;
    const QRectF ring = rect.adjusted(half, half, -half, -half);
    const qreal r = std::max<qreal>(0, radius - half);
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

} // namespace orvalis
