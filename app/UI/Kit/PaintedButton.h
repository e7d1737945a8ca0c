#pragma once

#include <QAbstractButton>

class QPainter;

namespace orvalis {

// A button that paints itself (a tile, a list row): reached with Tab, pressed with Space, Return
// or Enter, and ringed while the keyboard has brought the focus to it.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaintedButton(QWidget* parent = nullptr);

protected:
    // Draws the focus ring around the whole button when it is due; call it last in paintEvent.
    void paintFocus(QPainter& painter, qreal radius) const;

    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace orvalis
