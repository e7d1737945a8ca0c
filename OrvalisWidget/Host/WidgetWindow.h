#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "OrvalisWidget/Provider/HealthEntry.h"
#include "OrvalisWidget/Views/WidgetFamily.h"
#endif

#include <QWidget>

namespace orvalis {

// One widget on the desktop: a frameless window of the family's fixed size, kept below other
// windows and out of the task bar where the window manager allows. A click opens the page
// under the pointer; dragging moves the widget; the context menu adds and removes widgets.
// Its accessible name and description read what it shows: the score, its label and the line
// under it.
class WidgetWindow : public QWidget {
    Q_OBJECT
public:
    // Without a compositing manager a translucent window's rounded corners would show black:
    // such a window is square and opaque.
    explicit WidgetWindow(WidgetFamily family, bool translucent = true, QWidget* parent = nullptr);

    WidgetFamily family() const { return family_; }
    bool translucent() const { return translucent_; }
    const HealthEntry& entry() const { return entry_; }
    void setEntry(const HealthEntry& entry);
    // The links of the last painting, outermost first.
    const QList<PageRegion>& regions() const { return regions_; }
    // Lays the links out for the current entry without showing anything.
    void layOutRegions();

signals:
    void pageClicked(const QString& page);
    void movedByUser(const QPoint& position);
    void addRequested();
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void paintWidget(QPainter& painter);

    WidgetFamily family_;
    bool translucent_;
    HealthEntry entry_;
    QList<PageRegion> regions_;
    std::optional<QPoint> pressedAt_;  // global position of the left button's press
    QPoint windowAtPress_;
    bool dragging_ = false;
};

} // namespace orvalis
