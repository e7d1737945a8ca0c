#include "app/UI/Kit/PaintedButton.h"

#include "app/UI/Kit/FocusRing.h"

#include <QKeyEvent>

namespace orvalis {

PaintedButton::PaintedButton(QWidget* parent) : QAbstractButton(parent)
{
    // A button repaints itself as the focus comes and goes.
    setFocusPolicy(Qt::StrongFocus);
}

void PaintedButton::paintFocus(QPainter& painter, qreal radius) const
{
    if (showsFocusRing(*this)) paintFocusRing(painter, QRectF(rect()), radius, palette());
}

void PaintedButton::keyPressEvent(QKeyEvent* event)
{
    // Space is the button's own; Return and Enter press it too, as on a list row.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace orvalis
