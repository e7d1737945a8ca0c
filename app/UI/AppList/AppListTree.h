#pragma once

#include <QRegion>
#include <QTreeView>

class QStyleOptionViewItem;

namespace orvalis {

class AppListDelegate;
class AppListModel;

// The tree under the app list. Figures move on nearly every pass while names, icons and counts
// hold still: a place whose figure alone moved repaints only its figure and bar, changed places
// repaint only while on screen (the page scrolls the list, which is as tall as its rows), and while a
// paint is under way the delegate can ask which pixels it covers, to skip the parts outside.
// The rows are flat, one column, painted wholly by the list's delegate; so while the pointer is
// away (no row under it) the tree hands the rows a repaint touches straight to the delegate,
// with the states the tree's own row painting would give them, and skips its per-row set-up of
// branches, row panels and style options.
class AppListTree final : public QTreeView {
public:
    explicit AppListTree(QWidget* parent = nullptr);

    // Sets `tree` up as the list's own: flat rows without a header, frame or scroll bars (the
    // list is as tall as its rows), one row selected at a time, rows tracking the pointer.
    static void setUpAsList(QTreeView& tree);

    // The pixels of the viewport the paint under way covers; null outside a paint.
    const QRegion* exposed() const { return painting_ ? &exposed_ : nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;

private:
    // The part of the viewport the window can show, in viewport coordinates.
    QRect shownArea() const;
    void paintRows(const AppListModel& list, const AppListDelegate& delegate);
    // The state the tree's row painting gives the place at `index`, on top of `base`.
    QStyle::State rowState(const QModelIndex& index, QStyle::State base) const;

    // The tree's own handling of changed rows, which measures the first row when it is among them.
    void treeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

    QRegion exposed_;
    bool painting_ = false;
    // The first row's height as the tree last measured it; -1 before it has.
    int firstRowHeight_ = -1;
};

} // namespace orvalis
