#include "app/UI/Router/SidebarView.h"

#include "app/UI/Router/SidebarDelegate.h"
#include "app/UI/Router/SidebarModel.h"

#include <QAccessible>
#include <QEvent>

#include <utility>

namespace orvalis {

SidebarView::SidebarView(QWidget* parent) : QListView(parent), delegate_(new SidebarDelegate(this))
{
    setItemDelegate(delegate_);
}

void SidebarView::setModel(QAbstractItemModel* model)
{
    QListView::setModel(model);
    rememberBadges();
    if (model) {
        // The rows are fixed, but a model that changes them takes the badges anew.
        connect(model, &QAbstractItemModel::modelReset, this, &SidebarView::rememberBadges);
        connect(model, &QAbstractItemModel::layoutChanged, this, &SidebarView::rememberBadges);
        connect(model, &QAbstractItemModel::rowsInserted, this, &SidebarView::rememberBadges);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SidebarView::rememberBadges);
        connect(model, &QAbstractItemModel::rowsMoved, this, &SidebarView::rememberBadges);
    }
}

QRect SidebarView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent().isValid() || index.column() != 0)
        return QListView::visualRect(index);
    // A layout that is due comes first, as it does for the list's own answer.
    const_cast<SidebarView*>(this)->executeDelayedItemsLayout();
    const QSize viewportSize = viewport()->size();
    const QPoint offset(horizontalOffset(), verticalOffset());
    const int rows = model()->rowCount();
    if (places_.layout != layout_ || places_.viewport != viewportSize || places_.offset != offset ||
        places_.rects.size() != rows) {
        places_.rects.clear();
        places_.rects.reserve(rows);
        for (int row = 0; row < rows; ++row) places_.rects.append(QListView::visualRect(model()->index(row, 0)));
        places_.layout = layout_;
        places_.viewport = viewportSize;
        places_.offset = offset;
    }
    return index.row() < places_.rects.size() ? places_.rects[index.row()] : QListView::visualRect(index);
}

void SidebarView::doItemsLayout()
{
    QListView::doItemsLayout();
    ++layout_;
}

void SidebarView::rememberBadges()
{
    // Rows came or went: their places are taken anew.
    places_.layout = -1;
    badges_.clear();
    if (!model()) return;
    for (int row = 0; row < model()->rowCount(); ++row)
        badges_.append(model()->index(row, 0).data(SidebarModel::BadgeRole).toString());
}

void SidebarView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    // Rows are painted in the list's palette, which does not reach the viewport when the
    // viewport keeps a palette of its own: a new palette repaints the rows here.
    if (event->type() == QEvent::PaletteChange) viewport()->update();
    // Titles are kept translated; a new language translates them anew.
    if (event->type() == QEvent::LanguageChange) {
        if (auto* rows = qobject_cast<SidebarModel*>(model())) rows->retranslate();
    }
}

void SidebarView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles)
{
    const bool badgesOnly = topLeft.isValid() && bottomRight.isValid() && topLeft.model() == model() &&
                            roles == SidebarModel::badgeRoles() && topLeft.row() <= bottomRight.row() &&
                            bottomRight.row() < badges_.size();
    if (!badgesOnly || QAccessible::isActive()) {
        // Anything else, or a screen reader listening: the list's own handling, whole rows.
        if (topLeft.isValid() && bottomRight.isValid()) {
            for (int changed = topLeft.row(); changed <= bottomRight.row() && changed < badges_.size();
                 ++changed)
                badges_[changed] = model()->index(changed, 0).data(SidebarModel::BadgeRole).toString();
        }
        QListView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The rows of a range are neighbours with their badges one above the other: their areas go
    // out as one rectangle, which each badge is drawn into as a plain copy rather than once per
    // rectangle of a region, clipped to it.
    QRect area;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        QString badge = index.data(SidebarModel::BadgeRole).toString();
        const QString before = std::exchange(badges_[row], badge);
        if (!isVisible() || before == badge) continue;
        area |= delegate_->badgeChangeArea(visualRect(index), index, before, badge);
    }
    if (!area.isEmpty()) viewport()->update(area);
}

} // namespace orvalis
