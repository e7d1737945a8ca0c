/*
 * Draws a section heading, translating its text each time it paints. height() is one line of the
 * heading font, used in layout.
 */
#include "OrvalisWidget/Views/SectionTitle.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/Typography.h"

namespace orvalis {

QFont SectionTitle::font()
{
    return Typography::font(Typography::TextStyle::caption, QFont::DemiBold);
}

qreal SectionTitle::height()
{
    return WidgetCanvas::lineHeight(font());
}

void SectionTitle::paint(WidgetCanvas& canvas, const QRectF& rect) const
{
    // text must be a source string that L10n::tr can look up.
    canvas.drawText(rect, L10n::tr(text), font(), Style::secondaryText(canvas.palette()));
}

} // namespace orvalis
