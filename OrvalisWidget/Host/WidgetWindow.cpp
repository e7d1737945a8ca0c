/*
 * Draws one widget through HealthWidgetView into its own window and keeps the clickable regions
 * that painting produced. It turns mouse input into drags and page clicks. The host feeds it
 * entries through setEntry and listens to its four signals.
 */
#include "OrvalisWidget/Host/WidgetWindow.h"

#include "OrvalisWidget/Views/HealthWidgetContent.h"
#include "OrvalisWidget/Views/HealthWidgetView.h"
#include "OrvalisWidget/Views/SummaryLine.h"
#include "app/Core/Values/L10n.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace orvalis {

WidgetWindow::WidgetWindow(WidgetFamily family, bool translucent, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint),
      family_(family),
      translucent_(translucent)
{
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(OrvalisWidget::displayName());
    setFixedSize(widgetSize(family).toSize());
    // Starting from an empty entry sets the accessible texts before the first real entry arrives.
    setEntry({});
}

void WidgetWindow::setEntry(const HealthEntry& entry)
{
    entry_ = entry;
    if (const auto& snapshot = entry_.snapshot) {
        setAccessibleName(L10n::format("Orvalis health score %lld, %@", qint64(snapshot->score), snapshot->label));
        const bool stale = HealthWidgetContent::isStale(snapshot->date, entry_.date);
        setAccessibleDescription(SummaryLine{*snapshot, stale}.text());
    } else {
        setAccessibleName(L10n::tr("Orvalis health"));
        setAccessibleDescription(L10n::tr("Open Orvalis to see your computer's health"));
    }
    update();
}

void WidgetWindow::layOutRegions()
{
    // Painting into a 1 by 1 scratch image runs the same layout as a real paint, which is what
    // fills regions_, without a visible window.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    paintWidget(painter);
}

void WidgetWindow::paintWidget(QPainter& painter)
{
    // Square and opaque where nothing blends the corners: the widget's own ground fills them.
    if (!translucent_) painter.fillRect(rect(), palette().color(QPalette::Base));
    WidgetCanvas canvas(painter, palette());
    HealthWidgetView{entry_, family_, false}.paint(canvas, QRectF(rect()));
    // Regions are replaced on every paint, so clicks are tested against the layout drawn last.
    regions_ = canvas.regions();
}

void WidgetWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintWidget(painter);
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedAt_ = event->globalPosition().toPoint();
    windowAtPress_ = pos();
    dragging_ = false;
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressedAt_) return;
    const QPoint moved = event->globalPosition().toPoint() - *pressedAt_;
    // Movement below the system drag distance still counts as a click. Once past it, dragging_
    // stays set until release, even if the pointer comes back.
    if (!dragging_ && moved.manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    // Adding the total pointer travel to the position held at press keeps the grab point under the
    // pointer.
    move(windowAtPress_ + moved);
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedAt_) return QWidget::mouseReleaseEvent(event);
    pressedAt_.reset();
    if (dragging_) {
        dragging_ = false;
        emit movedByUser(pos());
        return;
    }
    // A press with no drag is a click, and the page is found in the last paint's regions at the
    // window-local position.
    if (const auto page = pageAt(regions_, event->position())) emit pageClicked(*page);
}

void WidgetWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(L10n::tr("Add Widget…"), this, &WidgetWindow::addRequested);
    menu.addAction(L10n::tr("Remove Widget"), this, &WidgetWindow::removeRequested);
    // exec runs a nested event loop. The chosen action's signal is emitted inside it, while the
    // menu is still alive on the stack.
    menu.exec(event->globalPos());
}

} // namespace orvalis
