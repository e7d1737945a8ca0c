/*
 * Paints the small widget as one ScoreColumn built from the snapshot and flags, with ring side 84,
 * line width 9, ring font size 30, spacing 10, a bold headline label and a caption summary.
 */
#include "OrvalisWidget/Views/SmallView.h"

#include "OrvalisWidget/Views/ScoreColumn.h"
#include "app/UI/Kit/Typography.h"

namespace orvalis {

void SmallView::paint(WidgetCanvas& canvas, const QRectF& rect) const
{
    using Typography::TextStyle;
    ScoreColumn column{snapshot, tinted, stale};
    column.ringSide = 84;
    column.ringLineWidth = 9;
    column.ringFontSize = 30;
    column.spacing = 10;
    column.labelFont = Typography::font(TextStyle::headline, QFont::Bold);
    column.summaryFont = Typography::font(TextStyle::caption);
    column.paint(canvas, rect);
}

} // namespace orvalis
