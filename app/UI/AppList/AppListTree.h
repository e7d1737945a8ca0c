#pragma once

#include "app/UI/AppList/AppListModel.h"

#include <QRegion>
#include <QTreeView>

#include <optional>

class QStyleOptionViewItem;

namespace orvalis {

class AppListDelegate;

// The tree under the app list. Figures move on nearly every pass while names, icons and counts
// hold still: a place whose figure alone moved repaints only its figure and bar, changed places
// repaint only while on screen (the page scrolls the list, which is as tall as its rows), and while a
// paint is under way the delegate can ask which pixels it covers, to skip the parts outside.
// The rows are flat, one column, painted wholly by the list's delegate; so while the pointer is
// away (no row under it) the tree hands the rows a repaint touches straight to the delegate,
// with the states the tree's own row painting would give them, and skips its per-row set-up of
// branches, row panels and style options.
// Rows that come and go (an app starts or ends, nearly every pass) make the tree lay its rows
// out anew, which repaints every row on screen; the list announces each place whose picture
// changed, so a layout that follows its own passes repaints only those places, and a resize
// only the rows it uncovers.
class AppListTree final : public QTreeView {
public:
    explicit AppListTree(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void setRootIndex(const QModelIndex& index) override;
    void reset() override;
    void doItemsLayout() override;

    // Sets `tree` up as the list's own: flat rows without a header, frame or scroll bars (the
    // list is as tall as its rows), one row selected at a time, rows tracking the pointer.
    static void setUpAsList(QTreeView& tree);

    // The pixels of the viewport the paint under way covers; null outside a paint.
    const QRegion* exposed() const { return painting_ ? &exposed_ : nullptr; }

    // The one rectangle of `region` that reaches into `row`; null when none or several do. A
    // repaint of several rectangles clips every picture copied into it span by span; clipped
    // to one rectangle a picture is copied whole, so a row meeting one is clipped to it.
    static QRect onlyPartIn(const QRegion& region, const QRect& row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The part of the viewport the window can show, in viewport coordinates.
    QRect shownArea() const;
    // Row heights by kind, as the delegate gives them.
    struct RowHeights {
        int heights[3];
        RowHeights();
        int of(AppListModel::Kind kind) const { return heights[int(kind)]; }
    };
    // The place of row `index` in the viewport, with no height yet (rows are as tall as their
    // kind); past the last row for the row count.
    QRect rowAt(const AppListModel& list, int index, const RowHeights& heights) const;
    // The height of the rows above row `index`.
    static int rowsAbove(const AppListModel& list, int index, const RowHeights& heights);
    // Repaints the strip at the end of the rows that rows `first` to `last`, about to leave, free.
    void clearLeavingRows(int first, int last);
    void paintRows(const AppListModel& list, const AppListDelegate& delegate);
    // The state the tree's row painting gives the place at `index`, on top of `base`.
    QStyle::State rowState(const QModelIndex& index, QStyle::State base) const;

    // The tree's own handling of changed rows, which measures the first row when it is among them.
    void treeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

    // How much of its bar each place shows, as far as the tree told the window to repaint it:
    // a figure's move then repaints the bar only where it changes. Kept by place, as the list
    // announces its changes; unknown (none, or past the end) after anything else.
    QList<std::optional<double>> shownBars_;
    void noteBar(int index, std::optional<double> fraction);
    std::optional<double> shownBar(int index) const;

    QRegion exposed_;
    bool painting_ = false;
    // What the next layout of the rows has to repaint: nothing of its own after the list's passes,
    // which announce their changed places themselves, everything after any other change.
    enum class Relayout { none, announced, whole };
    Relayout relayout_ = Relayout::none;
    QList<QMetaObject::Connection> listConnections_;
    // The first row's height as the tree last measured it; -1 before it has.
    int firstRowHeight_ = -1;
};

} // namespace orvalis
