#include "app/UI/AppList/AppListTree.h"

#include "app/UI/AppList/AppListDelegate.h"
#include "app/UI/AppList/AppListModel.h"

#include <QAccessible>
#include <QPaintEvent>

namespace orvalis {

AppListTree::AppListTree(QWidget* parent) : QTreeView(parent) {}

void AppListTree::paintEvent(QPaintEvent* event)
{
    exposed_ = event->region();
    painting_ = true;
    QTreeView::paintEvent(event);
    painting_ = false;
    exposed_ = {};
}

QRect AppListTree::shownArea() const
{
    // The viewport's rectangle cut down by every widget around it (the page scrolls the list).
    QRect shown = viewport()->rect();
    QPoint origin;
    for (const QWidget* widget = viewport(); !widget->isWindow() && widget->parentWidget();) {
        origin += widget->pos();
        widget = widget->parentWidget();
        shown &= widget->rect().translated(-origin);
    }
    return shown;
}

void AppListTree::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    const auto* list = qobject_cast<const AppListModel*>(model());
    const bool figuresOnly = roles == QList<int>{AppListModel::FigureRole};
    const bool inRange = list && topLeft.isValid() && bottomRight.isValid() && topLeft.row() <= bottomRight.row()
                         && bottomRight.row() < list->rowCount();
    const bool wholeRows = roles.isEmpty() && inRange;
    if (!inRange || !(figuresOnly || wholeRows) || QAccessible::isActive()) {
        // Anything else, or a screen reader listening: the tree's own handling.
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    if (wholeRows && topLeft.row() == 0) {
        // The tree measures its first row when that row changes; it alone, as the tree would
        // measure every row of the range.
        QTreeView::dataChanged(topLeft, topLeft, roles);
        if (bottomRight.row() == 0) return;
        dataChanged(model()->index(1, 0), bottomRight, roles);
        return;
    }
    // The rows keep their kinds, so their heights: nothing to measure or lay out anew. Only the
    // rows on screen are repainted; the others are painted when they are scrolled into view.
    if (!isVisible()) return;
    QRect row = visualRect(topLeft);
    if (!row.isValid()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const QRect shown = shownArea();
    QRect changed;
    for (int i = topLeft.row(); i <= bottomRight.row() && row.top() <= shown.bottom(); ++i) {
        const AppListModel::Kind kind = list->row(i).kind;
        row.setHeight(AppListDelegate::height(kind));
        if (row.bottom() >= shown.top()) {
            if (figuresOnly) viewport()->update(AppListDelegate::figureArea(row, kind));
            else changed |= row;
        }
        row.translate(0, row.height());
    }
    if (!changed.isEmpty()) viewport()->update(changed);
}

} // namespace orvalis
