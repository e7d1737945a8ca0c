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

void AppListTree::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    const auto* list = qobject_cast<const AppListModel*>(model());
    const bool figuresOnly = list && roles == QList<int>{AppListModel::FigureRole} && topLeft.isValid()
                             && bottomRight.isValid() && topLeft.row() <= bottomRight.row()
                             && bottomRight.row() < list->rowCount();
    if (!figuresOnly || QAccessible::isActive()) {
        // Anything else, or a screen reader listening: the tree's own handling, whole rows.
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The rows keep their kinds, so their heights: nothing to measure or lay out anew.
    if (!isVisible()) return;
    QRect row = visualRect(topLeft);
    if (!row.isValid()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const int viewportHeight = viewport()->height();
    for (int i = topLeft.row(); i <= bottomRight.row() && row.top() < viewportHeight; ++i) {
        const AppListModel::Kind kind = list->row(i).kind;
        row.setHeight(AppListDelegate::height(kind));
        if (row.bottom() >= 0) viewport()->update(AppListDelegate::figureArea(row, kind));
        row.translate(0, row.height());
    }
}

} // namespace orvalis
