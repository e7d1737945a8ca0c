#include "app/UI/AppList/AppListTree.h"

#include "app/UI/AppList/AppListDelegate.h"
#include "app/UI/AppList/AppListModel.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>

namespace orvalis {

AppListTree::AppListTree(QWidget* parent) : QTreeView(parent)
{
    setUpAsList(*this);
}

void AppListTree::setUpAsList(QTreeView& tree)
{
    tree.setHeaderHidden(true);
    tree.setRootIsDecorated(false);
    tree.setItemsExpandable(false);
    tree.setFrameShape(QFrame::NoFrame);
    tree.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree.setSelectionMode(QAbstractItemView::SingleSelection);
    tree.setMouseTracking(true);
}

void AppListTree::paintEvent(QPaintEvent* event)
{
    exposed_ = event->region();
    painting_ = true;
    const auto* list = qobject_cast<const AppListModel*>(model());
    const auto* delegate = dynamic_cast<const AppListDelegate*>(itemDelegate());
    // A row under the pointer is painted hovered, which only the tree itself knows of.
    if (list && delegate && header()->count() == 1 && !viewport()->underMouse()) paintRows(*list, *delegate);
    else QTreeView::paintEvent(event);
    painting_ = false;
    exposed_ = {};
}

void AppListTree::paintRows(const AppListModel& list, const AppListDelegate& delegate)
{
    executeDelayedItemsLayout();
    QPainter painter(viewport());
    // What the delegate reads of the tree's own item options (which also fill in fonts, locale and
    // decoration sizes it has no use for): the palette, in the colour group of a focused or
    // unfocused view, and the enabled and active states.
    QStyleOptionViewItem option;
    option.widget = this;
    option.palette = palette();
    QStyle::State base = QStyle::State_None;
    if (isEnabled()) base |= QStyle::State_Enabled;
    if (hasFocus() && isActiveWindow()) base |= QStyle::State_Active;
    if (base & QStyle::State_Enabled)
        option.palette.setCurrentColorGroup(base & QStyle::State_Active ? QPalette::Active : QPalette::Inactive);
    const int heights[] = {AppListDelegate::height(AppListModel::Kind::app),
                           AppListDelegate::height(AppListModel::Kind::process),
                           AppListDelegate::height(AppListModel::Kind::more)};
    const int left = columnViewportPosition(0);
    const int width = header()->sectionSize(0);
    const QRect bounds = exposed_.boundingRect();
    // Every row is as tall as its kind (the delegate's size hint), so places follow from the top.
    int y = -verticalOffset();
    for (int i = 0, count = list.rowCount(); i < count && y <= bounds.bottom(); ++i) {
        const QRect row(left, y, width, heights[int(list.row(i).kind)]);
        y += row.height();
        if (row.bottom() < bounds.top() || !exposed_.intersects(row)) continue;
        const QModelIndex index = list.index(i);
        option.rect = row;
        option.state = rowState(index, base);
        delegate.paint(&painter, option, index);
    }
}

QStyle::State AppListTree::rowState(const QModelIndex& index, QStyle::State base) const
{
    // The states the delegate reads (hover aside, see paintEvent), set as the tree sets them.
    QStyle::State state = base;
    if (selectionModel() && selectionModel()->isSelected(index)) state |= QStyle::State_Selected;
    if (hasFocus() && currentIndex() == index) state |= QStyle::State_HasFocus;
    return state;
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
    const bool labelsOnly = roles == QList<int>{AppListModel::LabelRole};
    const bool inRange = list && topLeft.isValid() && bottomRight.isValid() && topLeft.row() <= bottomRight.row()
                         && bottomRight.row() < list->rowCount();
    const bool wholeRows = roles.isEmpty() && inRange;
    if (!inRange || !(figuresOnly || labelsOnly || wholeRows) || QAccessible::isActive()) {
        // Anything else, or a screen reader listening: the tree's own handling.
        treeDataChanged(topLeft, bottomRight, roles);
        return;
    }
    if (wholeRows && topLeft.row() == 0 && AppListDelegate::height(list->row(0).kind) != firstRowHeight_) {
        // The tree measures its first row when that row changes, and keeps its height as the
        // height rows have by default; it alone, as the tree would measure every row of the
        // range. A first row as tall as the one it measured last changes nothing there.
        treeDataChanged(topLeft, topLeft, roles);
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
    // A selected or hovered row's backdrop goes with it to its new place: whole rows then.
    const bool labels = labelsOnly && !(selectionModel() && selectionModel()->hasSelection()) && !viewport()->underMouse();
    QRect changed;
    for (int i = topLeft.row(); i <= bottomRight.row() && row.top() <= shown.bottom(); ++i) {
        const AppListModel::Kind kind = list->row(i).kind;
        row.setHeight(AppListDelegate::height(kind));
        if (row.bottom() >= shown.top()) {
            if (figuresOnly) viewport()->update(AppListDelegate::figureArea(row, kind));
            else if (labels) changed |= AppListDelegate::labelArea(row, kind);
            else changed |= row;
        }
        row.translate(0, row.height());
    }
    if (!changed.isEmpty()) viewport()->update(changed);
}

void AppListTree::treeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    const auto* list = qobject_cast<const AppListModel*>(model());
    if (list && topLeft.isValid() && topLeft.row() == 0 && list->rowCount() > 0)
        firstRowHeight_ = AppListDelegate::height(list->row(0).kind);
}

} // namespace orvalis
