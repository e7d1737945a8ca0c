/*
 * Chooses what to paint inside the widget's margins. Without a snapshot it paints a centred heart
 * symbol above a wrapped prompt. With a snapshot it works out staleness once and hands it, with
 * the snapshot and the tint, to the view for the family. The small and medium families each have
 * their own view. The large family, and any family value the switch does not name, fall through to
 * the large layout.
 */
#include "OrvalisWidget/Views/HealthWidgetContent.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "OrvalisWidget/Views/LargeView.h"
#include "OrvalisWidget/Views/MediumView.h"
#include "OrvalisWidget/Views/SmallView.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>

namespace orvalis {
namespace {

constexpr qreal emptySymbolSize = 34;
constexpr qreal emptySpacing = 8;
// Caps the prompt at three lines of height, however narrow the widget is.
constexpr int emptyTextLines = 3;

} // namespace

bool HealthWidgetContent::isStale(Date snapshotDate, Date now)
{
    // The comparison is strict, so a snapshot exactly 900 s old still counts as fresh.
    return now.timeIntervalSince(snapshotDate) > staleAfterSeconds;
}

void HealthWidgetContent::paint(WidgetCanvas& canvas, const QRectF& rect) const
{
    if (!snapshot) {
        paintEmptyState(canvas, rect);
        return;
    }
    const bool stale = isStale(snapshot->date, now);
    switch (family) {
    // Small and medium return here; only the large case breaks out to the call after the switch.
    case WidgetFamily::systemSmall: SmallView{*snapshot, tinted, stale}.paint(canvas, rect); return;
    case WidgetFamily::systemMedium: MediumView{*snapshot, tinted, stale}.paint(canvas, rect); return;
    case WidgetFamily::systemLarge: break;
    }
    LargeView{*snapshot, tinted, stale}.paint(canvas, rect);
}

void HealthWidgetContent::paintEmptyState(WidgetCanvas& canvas, const QRectF& rect) const
{
    const QPalette& palette = canvas.palette();
    const QFont font = Typography::font(Typography::TextStyle::callout, QFont::Medium);
    const QString text = L10n::tr("Open Orvalis to see your computer's health");
    // Measures the wrapped text in a box 10000 px tall so that the measurement is not cut short,
    // then caps the result at three line heights.
    const qreal textHeight = qMin<qreal>(
        QFontMetricsF(font).boundingRect(QRectF(0, 0, rect.width(), 10000), Qt::TextWordWrap, text).height(),
        emptyTextLines * WidgetCanvas::lineHeight(font));
    // Centres the symbol, the gap and the text together as one block. e.g. with 40 px of text the
    // block is 34 + 8 + 40 = 82 px tall, so it starts 41 px above the centre.
    const qreal top = rect.center().y() - (emptySymbolSize + emptySpacing + textHeight) / 2;
    const QColor symbolColor = tinted ? Style::primaryText(palette) : Style::color(Style::NamedColor::red, palette);
    Symbols::paint(canvas.painter(),
                   QRectF(rect.center().x() - emptySymbolSize / 2, top, emptySymbolSize, emptySymbolSize),
                   u"heart.text.square.fill", symbolColor);
    canvas.drawWrappedText(QRectF(rect.left(), top + emptySymbolSize + emptySpacing, rect.width(), textHeight + 1),
                           text, font, Style::primaryText(palette));
}

} // namespace orvalis
