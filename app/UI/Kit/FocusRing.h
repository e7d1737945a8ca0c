#pragma once

#include <QRectF>

class QPainter;
class QPalette;
class QWidget;

namespace orvalis {

// The ring a painted control draws around itself while it has the keyboard's focus: two pixels
// of the accent colour, which reads on light and dark windows alike.
inline constexpr qreal focusRingWidth = 2;

// True when `widget` has the focus and the user moves it with the keyboard (a click gives focus
// without a ring, as the desktop's own controls do).
bool showsFocusRing(const QWidget& widget);
// For a widget's focus-in and focus-out handlers in place of QWidget's, which repaint it on
// every change of focus: repaints it only where a ring comes or goes.
void updateFocusRing(QWidget& widget);
// Draws the ring just inside `rect`, its corners rounded by `radius`.
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette);

} // namespace orvalis
