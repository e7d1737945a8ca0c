/*
 * Collects the union of every region a widget is told to repaint; the filter only observes paint
 * events and returns false so the widget still paints, and take hands over the union and resets it
 * to empty.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <utility>

namespace orvalis::test {

// Gathers what a widget is asked to repaint.
class PaintedRegion final : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion take() { return std::exchange(region_, QRegion()); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) region_ += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QRegion region_;
};

} // namespace orvalis::test
