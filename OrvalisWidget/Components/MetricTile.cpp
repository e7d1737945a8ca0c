/*
 * Lays out and paints one metric tile from the top down. layout stacks the header, the value and,
 * unless compact, the detail line from the padded top, and the sparkline gets what remains. paint
 * records the whole tile as a link, fills the rounded background, draws the texts against that
 * fill's colour, restores the ground, then draws the sparkline. appearance maps a page name to its
 * symbol, colour and title key. naturalHeight adds up the same parts so that layout can give the
 * spark its full height.
 */
#include "OrvalisWidget/Components/MetricTile.h"

#include "OrvalisWidget/Components/Spark.h"
#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "OrvalisWidget/Provider/PageLink.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QPainter>
#include <QPainterPath>

namespace orvalis {
namespace {

constexpr qreal horizontalPadding = 8;
constexpr qreal verticalPadding = 6;
constexpr qreal spacing = 1;
constexpr qreal sparkPadding = 2;
constexpr qreal headerSpacing = 3;
constexpr qreal cornerRadius = 11;
constexpr qreal valueMinimumScale = 0.7;
constexpr qreal detailSize = 9;

QFont headerFont()
{
    return Typography::font(Typography::TextStyle::caption2, QFont::DemiBold);
}

QFont valueFont(bool compact)
{
    return Typography::font(compact ? 14 : 15, QFont::DemiBold);
}

QFont detailFont()
{
    return Typography::font(detailSize);
}

} // namespace

MetricTile::Appearance MetricTile::appearance(const QString& page)
{
    using Style::NamedColor;
    // Pages are matched exactly; any other name, including an empty one, falls through to the
    // network look.
    if (page == QLatin1String("cpu")) return {QStringLiteral("cpu.fill"), NamedColor::blue, "CPU"};
    if (page == QLatin1String("memory")) return {QStringLiteral("memorychip.fill"), NamedColor::purple, "Memory"};
    if (page == QLatin1String("disk")) return {QStringLiteral("internaldrive.fill"), NamedColor::orange, "Disk"};
    return {QStringLiteral("network"), NamedColor::teal, "Network"};
}

QString MetricTile::title(const WidgetSnapshot::Tile& tile)
{
    return L10n::tr(appearance(tile.page).titleKey);
}

qreal MetricTile::naturalHeight(bool compact, qreal sparkHeight)
{
    // Adds the parts in the order layout takes them: the padding, each text line with its spacing,
    // then the spark's padding and height.
    qreal height = 2 * verticalPadding + WidgetCanvas::lineHeight(headerFont()) + spacing +
                   WidgetCanvas::lineHeight(valueFont(compact)) + spacing + sparkPadding + sparkHeight;
    if (!compact) height += WidgetCanvas::lineHeight(detailFont()) + spacing;
    return height;
}

MetricTile::Layout MetricTile::layout(const QRectF& rect) const
{
    Layout parts;
    parts.background = rect;
    const QRectF inner = rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    qreal y = inner.top();
    // take hands out a full-width line at the running y and moves y past it and one spacing, so
    // lines stack in the order they are taken.
    const auto take = [&](qreal height) {
        const QRectF line(inner.left(), y, inner.width(), height);
        y += height + spacing;
        return line;
    };
    parts.header = take(WidgetCanvas::lineHeight(headerFont()));
    parts.value = take(WidgetCanvas::lineHeight(valueFont(compact)));
    if (!compact) parts.detail = take(WidgetCanvas::lineHeight(detailFont()));
    // y already includes the spacing after the last line, so subtracting it leaves exactly
    // sparkPadding between the last text line and the spark.
    const qreal sparkTop = y + sparkPadding - spacing;
    // The spark takes what is left, capped at sparkHeight and never negative. A rect 5 lower than
    // needed gives a spark 5 lower; a rect too low for the texts gives a spark of height 0.
    const qreal height = qBound(0.0, inner.bottom() - sparkTop, sparkHeight);
    parts.spark = QRectF(inner.left(), sparkTop, inner.width(), height);
    return parts;
}

void MetricTile::paint(WidgetCanvas& canvas, const QRectF& rect) const
{
    // The link region is the whole rect, so a click anywhere on the tile, including its padding,
    // opens the page.
    PageLink{tile.page}.paint(canvas, rect);
    const Layout parts = layout(rect);
    const QPalette& palette = canvas.palette();
    const Appearance look = appearance(tile.page);
    const QColor pageColor = Style::color(look.color, palette);

    QPainter& painter = canvas.painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(parts.background, cornerRadius, cornerRadius);
    painter.fillPath(background, Style::quaternaryFill(palette));
    painter.restore();

    // The tile's texts stand on its fill, not on the widget's base.
    const QColor widgetGround = canvas.ground();
    // The widget's own ground is put back once the texts are drawn, so later views measure
    // contrast against it again.
    canvas.setGround(Style::composited(Style::quaternaryFill(palette), widgetGround));
    const QColor headerColor = canvas.legible(tinted ? Style::secondaryText(palette) : pageColor);
    const QFont header = headerFont();
    // The symbol is a square as wide as the header font's pixel size, centred on the header line;
    // the title starts after it plus headerSpacing.
    const qreal symbolSize = header.pixelSize();
    Symbols::paint(painter,
                   QRectF(parts.header.left(), parts.header.center().y() - symbolSize / 2, symbolSize, symbolSize),
                   look.symbol, headerColor);
    canvas.drawText(parts.header.adjusted(symbolSize + headerSpacing, 0, 0, 0), title(tile), header, headerColor);
    // The value shrinks to at most 70% of its size, and only then is it elided.
    canvas.drawShrinkingText(parts.value, tile.value, valueFont(compact), valueMinimumScale,
                             Style::primaryText(palette));
    if (parts.detail) canvas.drawText(*parts.detail, tile.detail, detailFont(), Style::secondaryText(palette));
    canvas.setGround(widgetGround);
    Spark{tile.points, pageColor, tile.maxValue, tinted}.paint(canvas, parts.spark);
}

} // namespace orvalis
