/*
 * Places its items in rows of equal-width columns, as many as fit at the minimum column width.
 * arrange() both measures and places: heightForWidth() runs it without applying geometry and
 * setGeometry() runs it with it, so the height reported for a width is the height the items get.
 * Empty items take no cell. The layout owns its items and deletes them on destruction.
 */
#include "app/UI/Kit/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvalis {

AdaptiveGridLayout::AdaptiveGridLayout(qreal minimumColumnWidth, int horizontalSpacing, int verticalSpacing,
                                       QWidget* parent)
    : QLayout(parent),
      minimumColumnWidth_(minimumColumnWidth),
      horizontalSpacing_(horizontalSpacing),
      verticalSpacing_(verticalSpacing)
{
    // No margins by default; a caller may set its own later, and every measure subtracts them.
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    qDeleteAll(items_);
}

int AdaptiveGridLayout::columnsFor(int width, qreal minimumColumnWidth, int spacing)
{
    // n columns need n × minimum + (n − 1) × spacing.
    const qreal fit = std::floor((width + spacing) / std::max<qreal>(1, minimumColumnWidth + spacing));
    return std::max(1, int(std::min<qreal>(fit, 1000)));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    // An index out of range returns nullptr and leaves the layout valid.
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

QSize AdaptiveGridLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The hint is one column wide, with the height that stacking every item in that single column
    // gives.
    const int width = int(std::ceil(minimumColumnWidth_)) + m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // No fixed height: the owner asks heightForWidth() for the width it gives, so one narrow
    // column never sets the height of a wide grid.
    const QMargins m = contentsMargins();
    return QSize(int(std::ceil(minimumColumnWidth_)) + m.left() + m.right(), 0);
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int columns = columnsFor(area.width(), minimumColumnWidth_, horizontalSpacing_);
    // Continuing the example, (500 − 2 × 10) / 3 = 160 per column; never below 0.
    const qreal columnWidth = std::max<qreal>(0, (area.width() - (columns - 1) * horizontalSpacing_) / qreal(columns));

    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) visible.append(item);

    int y = area.top();
    for (qsizetype start = 0; start < visible.size(); start += columns) {
        const qsizetype end = std::min<qsizetype>(start + columns, visible.size());
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem* item = visible[i];
            // A row is as tall as its tallest item, asked at the column width when the item's
            // height depends on width.
            const int h = item->hasHeightForWidth() ? item->heightForWidth(int(columnWidth)) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const qreal x = area.left() + (i - start) * (columnWidth + horizontalSpacing_);
                // Both edges are rounded from the exact position, so cells differ by at most a
                // pixel and the row still reaches the right edge: width 100 in 3 columns with no
                // spacing gives 0–33, 33–67 and 67–100.
                const int left = int(std::round(x));
                const int right = int(std::round(x + columnWidth));
                visible[i]->setGeometry(QRect(left, y, right - left, rowHeight));
            }
        }
        y += rowHeight + verticalSpacing_;
    }
    // The spacing after the last row is taken back; with no visible items, the height is only the
    // margins.
    if (!visible.isEmpty()) y -= verticalSpacing_;
    return y - area.top() + m.top() + m.bottom();
}

} // namespace orvalis
