#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;
class QWidget;

namespace orvalis {

// The card look: a rounded rectangle in the quinary fill with a 0.5-px inner border in the
// separator colour at 60 %.
void paintCardBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette);

// Gives any widget the card look, painted behind the widget's own painting and its children.
// The helper lives as long as the widget.
void installCardBackground(QWidget* widget, qreal cornerRadius);

} // namespace orvalis
