/*
 * Stacks the score ring, the label and the summary line in one column. height() adds up the
 * block's parts, and paint() uses that sum to centre the block vertically, centring each part
 * horizontally.
 */
#include "OrvalisWidget/Views/ScoreColumn.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "OrvalisWidget/Components/WidgetRing.h"
#include "OrvalisWidget/Views/SummaryLine.h"
#include "app/UI/Kit/Palette.h"

namespace orvalis {
namespace {

constexpr qreal textSpacing = 1;

} // namespace

qreal ScoreColumn::height() const
{
    return ringSide + spacing + WidgetCanvas::lineHeight(labelFont) + textSpacing +
           WidgetCanvas::lineHeight(summaryFont);
}

void ScoreColumn::paint(WidgetCanvas& canvas, const QRectF& rect) const
{
    // Clamped so that a block taller than rect starts at the top and overflows at the bottom.
    qreal y = rect.top() + qMax(0.0, (rect.height() - height()) / 2);
    WidgetRing{snapshot.score, ringLineWidth, tinted, ringFontSize}.paint(
        canvas, QRectF(rect.center().x() - ringSide / 2, y, ringSide, ringSide));
    y += ringSide + spacing;
    const qreal labelHeight = WidgetCanvas::lineHeight(labelFont);
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    // Only the label may shrink to fit the width, down to labelMinimumScale; the summary is drawn
    // at its full size.
    canvas.drawShrinkingText(QRectF(rect.left(), y, rect.width(), labelHeight), snapshot.label, labelFont,
                             labelMinimumScale, Style::primaryText(canvas.palette()), centred);
    y += labelHeight + textSpacing;
    canvas.drawText(QRectF(rect.left(), y, rect.width(), WidgetCanvas::lineHeight(summaryFont)),
                    SummaryLine{snapshot, stale}.text(), summaryFont, Style::secondaryText(canvas.palette()), centred);
}

} // namespace orvalis
