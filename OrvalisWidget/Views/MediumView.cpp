/*
 * Paints the medium widget: a fixed-width score column, sized smaller than ScoreColumn's defaults,
 * then up to four tiles in a 2 × 2 grid across the rest. The grid is centred vertically. tile()
 * returns nothing for cells the snapshot lacks, and those cells stay empty while the other tiles
 * keep their positions.
 */
#include "OrvalisWidget/Views/MediumView.h"

#include "OrvalisWidget/Views/ScoreColumn.h"
#include "app/UI/Kit/Typography.h"

namespace orvalis {
namespace {

constexpr qreal columnWidth = 104;
constexpr qreal columnSpacing = 14;
constexpr qreal gridSpacing = 6;
constexpr qreal sparkHeight = 16;
constexpr qreal labelMinimumScale = 0.8;

} // namespace

std::optional<MetricTile> MediumView::tile(qsizetype index) const
{
    // With fewer than four tiles, the later cells come back empty instead of reading past the end
    // of the list.
    if (index < 0 || index >= snapshot.tiles.size()) return std::nullopt;
    return MetricTile{snapshot.tiles[index], tinted, sparkHeight, false};
}

void MediumView::paint(WidgetCanvas& canvas, const QRectF& rect) const
{
    using Typography::TextStyle;
    ScoreColumn column{snapshot, tinted, stale};
    column.ringSide = 72;
    column.ringLineWidth = 8;
    column.ringFontSize = 26;
    column.spacing = 8;
    column.labelFont = Typography::font(TextStyle::subheadline, QFont::Bold);
    // Lets the label shrink to 80 % of its size to fit the narrow column.
    column.labelMinimumScale = labelMinimumScale;
    column.summaryFont = Typography::font(TextStyle::caption2);
    column.paint(canvas, QRectF(rect.left(), rect.top(), columnWidth, rect.height()));

    const QRectF grid(rect.left() + columnWidth + columnSpacing, rect.top(),
                      rect.width() - columnWidth - columnSpacing, rect.height());
    const qreal cellWidth = (grid.width() - gridSpacing) / 2;
    // Rows as high as a tile wants, or half the grid when the widget is lower than that.
    const qreal rowHeight = qMin(MetricTile::naturalHeight(false, sparkHeight), (grid.height() - gridSpacing) / 2);
    // Centres the two rows; when the rows were capped at half the grid, this offset is zero.
    const qreal top = grid.top() + (grid.height() - (2 * rowHeight + gridSpacing)) / 2;
    for (int index = 0; index < gridTiles; ++index) {
        const std::optional<MetricTile> cell = tile(index);
        if (!cell) continue;
        // Indices 0 and 1 fill the top row from left to right, and 2 and 3 fill the bottom row.
        const int row = index / 2;
        const int col = index % 2;
        cell->paint(canvas, QRectF(grid.left() + col * (cellWidth + gridSpacing), top + row * (rowHeight + gridSpacing),
                                   cellWidth, rowHeight));
    }
}

} // namespace orvalis
