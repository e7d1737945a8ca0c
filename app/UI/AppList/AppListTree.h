#pragma once

#include <QRegion>
#include <QTreeView>

namespace orvalis {

// The tree under the app list. Figures move on nearly every pass while names, icons and counts
// hold still: a place whose figure alone moved repaints only its figure and bar, changed places
// repaint only while on screen (the page scrolls the list, which is as tall as its rows), and while a
// paint is under way the delegate can ask which pixels it covers, to skip the parts outside.
class AppListTree final : public QTreeView {
public:
    explicit AppListTree(QWidget* parent = nullptr);

    // The pixels of the viewport the paint under way covers; null outside a paint.
    const QRegion* exposed() const { return painting_ ? &exposed_ : nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;

private:
    // The part of the viewport the window can show, in viewport coordinates.
    QRect shownArea() const;

    QRegion exposed_;
    bool painting_ = false;
};

} // namespace orvalis
