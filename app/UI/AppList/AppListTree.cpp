#include "app/UI/AppList/AppListTree.h"

#include "app/UI/AppList/AppListDelegate.h"
#include "app/UI/AppList/AppListModel.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVarLengthArray>

#include <utility>

namespace orvalis {

AppListTree::AppListTree(QWidget* parent) : QTreeView(parent)
{
    setUpAsList(*this);
    // Rows stand from the top: a tree grown or shrunk in height shows the same rows as before,
    // so a resize repaints only the strip it uncovers (a change of width repaints it all).
    setAttribute(Qt::WA_StaticContents);
    viewport()->setAttribute(Qt::WA_StaticContents);
}

void AppListTree::setModel(QAbstractItemModel* model)
{
    relayout_ = Relayout::whole;
    for (const QMetaObject::Connection& connection : std::as_const(listConnections_)) disconnect(connection);
    listConnections_.clear();
    QTreeView::setModel(model);
    if (!qobject_cast<AppListModel*>(model)) return;
    // Told before the tree hears of the change, so the layout it schedules finds it noted.
    const auto passing = [this] {
        if (relayout_ == Relayout::none) relayout_ = Relayout::announced;
    };
    listConnections_ = {connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, passing),
                        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                [this, passing](const QModelIndex&, int first, int last) {
                                    passing();
                                    clearLeavingRows(first, last);
                                    // The places past the new end leave with them.
                                    if (const auto* list = qobject_cast<const AppListModel*>(this->model()))
                                        shownBars_.resize(std::min<qsizetype>(
                                            shownBars_.size(), list->rowCount() - std::max(0, last - first + 1)));
                                }),
                        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, passing),
                        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                                [this] { relayout_ = Relayout::whole; })};
}

void AppListTree::setRootIndex(const QModelIndex& index)
{
    relayout_ = Relayout::whole;
    QTreeView::setRootIndex(index);
}

void AppListTree::reset()
{
    relayout_ = Relayout::whole;
    QTreeView::reset();
}

void AppListTree::doItemsLayout()
{
    const Relayout relayout = std::exchange(relayout_, Relayout::none);
    QWidget& rows = *viewport();
    const auto* list = qobject_cast<const AppListModel*>(model());
    // Rows all of one kind (no app open) are all as tall: the tree then measures one row, not
    // every row each time it lays them out or is resized.
    bool oneKind = list != nullptr;
    for (int i = 1, count = list ? list->rowCount() : 0; i < count && oneKind; ++i)
        oneKind = list->row(i).kind == list->row(0).kind;
    setUniformRowHeights(oneKind);
    if (relayout != Relayout::announced) shownBars_.clear();
    if (relayout != Relayout::announced || !list || !isVisible() || !rows.updatesEnabled()) {
        QTreeView::doItemsLayout();
        return;
    }
    // The tree's layout ends in repainting the whole viewport. The list has announced (or is
    // about to) every place whose picture changed, and rows keep their heights by kind, so that
    // repaint is held back as the viewport's own setUpdatesEnabled(false) would hold it, without
    // the whole repaint that turning updates back on adds.
    rows.setUpdatesEnabled(false);
    QTreeView::doItemsLayout();
    rows.setAttribute(Qt::WA_ForceUpdatesDisabled, false);
    rows.setAttribute(Qt::WA_UpdatesDisabled, false);
}

void AppListTree::clearLeavingRows(int first, int last)
{
    // The places below move up over the rows that leave (the list announces them); the strip
    // at the end that no row reaches any more shows nothing from now on.
    const auto* list = qobject_cast<const AppListModel*>(model());
    if (!list || !isVisible() || first > last || last >= list->rowCount()) return;
    const RowHeights heights;
    const QRect end = rowAt(*list, list->rowCount(), heights);
    int leaving = 0;
    for (int i = first; i <= last; ++i) leaving += heights.of(list->row(i).kind);
    const QRect strip = QRect(0, end.top() - leaving, viewport()->width(), leaving) & shownArea();
    if (!strip.isEmpty()) viewport()->update(strip);
}

void AppListTree::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // Figures keep to the right edge, so a change of width moves them.
    if (event->size().width() != event->oldSize().width()) {
        shownBars_.clear();
        viewport()->update();
    }
}

void AppListTree::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::LayoutDirectionChange)
        relayout_ = Relayout::whole;
    QTreeView::changeEvent(event);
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
    // Set for every row at once: each change of hints costs the painter a pass over its state.
    painter.setRenderHint(QPainter::Antialiasing);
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
    const RowHeights heights;
    const QRect bounds = exposed_.boundingRect();
    const QRect first = rowAt(list, 0, heights);
    // Rows meeting one rectangle of a repaint of several are clipped to it (see onlyPartIn).
    const bool severalParts = exposed_.rectCount() > 1;
    QRect clip;
    int y = first.top();
    for (int i = 0, count = list.rowCount(); i < count && y <= bounds.bottom(); ++i) {
        const QRect row(first.left(), y, first.width(), heights.of(list.row(i).kind));
        y += row.height();
        if (row.bottom() < bounds.top()) continue;
        if (severalParts) {
            const QRect part = onlyPartIn(exposed_, row);
            if (part.isNull() && !exposed_.intersects(row)) continue;
            if (part != clip) {
                if (part.isNull()) painter.setClipping(false);
                else painter.setClipRect(part);
                clip = part;
            }
        } else if (!exposed_.intersects(row)) {
            continue;
        }
        option.rect = row;
        option.state = rowState(list.index(i), base);
        delegate.paintRow(painter, option, list, i, &exposed_);
    }
}

QRect AppListTree::onlyPartIn(const QRegion& region, const QRect& row)
{
    // The region's rectangles run in bands from the top, each band's from the left, with
    // neighbours in a band joined and bands alike stacked into one: a row meets one rectangle
    // when a single one reaches into it.
    QRect part;
    for (const QRect& rect : region) {
        if (rect.top() > row.bottom()) break;
        if (!rect.intersects(row)) continue;
        if (!part.isNull()) return {};
        part = rect;
    }
    return part;
}

QStyle::State AppListTree::rowState(const QModelIndex& index, QStyle::State base) const
{
    // The states the delegate reads (hover aside, see paintEvent), set as the tree sets them.
    QStyle::State state = base;
    if (selectionModel() && selectionModel()->isSelected(index)) state |= QStyle::State_Selected;
    if (hasFocus() && currentIndex() == index) state |= QStyle::State_HasFocus;
    return state;
}

AppListTree::RowHeights::RowHeights()
    : heights{AppListDelegate::height(AppListModel::Kind::app),
              AppListDelegate::height(AppListModel::Kind::process),
              AppListDelegate::height(AppListModel::Kind::more)}
{
}

int AppListTree::rowsAbove(const AppListModel& list, int index, const RowHeights& heights)
{
    // Every row is as tall as its kind (the delegate's size hint), so places follow from the top.
    int height = 0;
    for (int i = 0; i < index; ++i) height += heights.of(list.row(i).kind);
    return height;
}

QRect AppListTree::rowAt(const AppListModel& list, int index, const RowHeights& heights) const
{
    // Unscrolled (as the list always is) the offset is known without asking the tree, which
    // first lays out every row anew when rows came or went.
    const int offset = verticalScrollBar()->value() == 0 ? 0 : verticalOffset();
    return {columnViewportPosition(0), rowsAbove(list, index, heights) - offset, header()->sectionSize(0), 0};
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
    if (!isVisible()) {
        shownBars_.clear();
        return;
    }
    if (header()->count() != 1) {
        shownBars_.clear();
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Placed from the rows above rather than by the tree, which would first lay out every row
    // anew after rows came or went, and look the row up among them.
    const RowHeights heights;
    QRect row = rowAt(*list, topLeft.row(), heights);
    const QRect shown = shownArea();
    // A selected or hovered row's backdrop goes with it to its new place: whole rows then.
    const bool labels = labelsOnly && !(selectionModel() && selectionModel()->hasSelection()) && !viewport()->underMouse();
    // One update for all the parts, each of which costs the window's repaint bookkeeping, with
    // parts of neighbouring rows that line up joined. The rows run down the viewport apart from
    // each other, so the parts are already the bands of a region.
    QVarLengthArray<QRect, 32> pending;
    const auto repaint = [&](const QRect& part) {
        if (!pending.isEmpty() && part.left() == pending.back().left() && part.right() == pending.back().right()
            && part.top() == pending.back().bottom() + 1)
            pending.back().setBottom(part.bottom());
        else
            pending.append(part);
    };
    int i = topLeft.row();
    for (; i <= bottomRight.row() && row.top() <= shown.bottom(); ++i) {
        const AppListModel::Row& changed = list->row(i);
        row.setHeight(heights.of(changed.kind));
        const bool app = changed.kind == AppListModel::Kind::app;
        const double bar = app ? AppListDelegate::barFraction(*list, changed) : 0;
        if (row.bottom() < shown.top()) {
            noteBar(i, std::nullopt);
        } else {
            const std::optional<double> before = shownBar(i);
            if (figuresOnly && app && before) repaint(AppListDelegate::figureMoveArea(row, *before, bar));
            else if (figuresOnly) repaint(AppListDelegate::figureArea(row, changed.kind));
            else if (labels) repaint(AppListDelegate::labelArea(row, changed.kind));
            else repaint(row);
            noteBar(i, app ? std::optional<double>(bar) : std::nullopt);
        }
        row.translate(0, row.height());
    }
    // Places out of sight are painted afresh when they come into view; those below the rows on
    // screen are all out of sight.
    if (i <= bottomRight.row() && shownBars_.size() > i) shownBars_.resize(i);
    if (pending.size() == 1) {
        viewport()->update(pending.front());
    } else if (!pending.isEmpty()) {
        QRegion parts;
        parts.setRects(pending.constData(), int(pending.size()));
        viewport()->update(parts);
    }
}

void AppListTree::noteBar(int index, std::optional<double> fraction)
{
    if (index >= shownBars_.size()) {
        if (!fraction) return;
        shownBars_.resize(index + 1);
    }
    shownBars_[index] = fraction;
}

std::optional<double> AppListTree::shownBar(int index) const
{
    return index < shownBars_.size() ? shownBars_[index] : std::nullopt;
}

void AppListTree::treeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    shownBars_.clear();
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    const auto* list = qobject_cast<const AppListModel*>(model());
    if (list && topLeft.isValid() && topLeft.row() == 0 && list->rowCount() > 0)
        firstRowHeight_ = AppListDelegate::height(list->row(0).kind);
}

} // namespace orvalis
