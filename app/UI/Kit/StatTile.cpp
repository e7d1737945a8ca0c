#include "app/UI/Kit/StatTile.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace orvalis {
namespace {

constexpr qreal valuePixelSize = 26;
constexpr qreal minimumValueScale = 0.7;

const QFont& labelFont()
{
    return Typography::font(Typography::TextStyle::callout);
}

QFont valueFont(qreal pixelSize)
{
    return Typography::font(pixelSize, QFont::DemiBold);
}

const QFont& fullValueFont()
{
    static const QFont font = valueFont(valuePixelSize);
    return font;
}

const QFont& detailFont()
{
    return Typography::font(Typography::TextStyle::caption);
}

// The heights of the three lines, measured once: the fonts never change.
struct LineHeights {
    qreal label = Typography::lineHeight(Typography::TextStyle::callout);
    qreal value = QFontMetricsF(fullValueFont()).height();
    qreal detail = Typography::lineHeight(Typography::TextStyle::caption);
};

const LineHeights& lineHeights()
{
    static const LineHeights heights;
    return heights;
}

void drawLine(QPainter& painter, const QRectF& line, const QString& text, const QFont& font, const QColor& color)
{
    painter.setFont(font);
    painter.setPen(color);
    PaintCache::drawText(painter, line, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                         PaintCache::elidedText(font, text, Qt::ElideRight, line.width()));
}

// Room around a line for ink that reaches past its box.
constexpr int inkMargin = 2;

// Where a tile's three lines go.
struct TileLines {
    QRectF label;
    QRectF value;
    QRectF detail;
};

TileLines tileLines(const QRectF& rect)
{
    const QRectF inner = rect.adjusted(Style::Size::tilePadding, Style::Size::tilePadding, -Style::Size::tilePadding,
                                       -Style::Size::tilePadding);
    TileLines lines;
    const LineHeights& heights = lineHeights();
    qreal y = inner.top();
    lines.label = QRectF(inner.left(), y, inner.width(), heights.label);
    y += lines.label.height() + Style::Size::tileSpacing;
    // The value line keeps the full-size height, so a shrunk value does not move the detail.
    lines.value = QRectF(inner.left(), y, inner.width(), heights.value);
    y += lines.value.height() + Style::Size::tileSpacing;
    lines.detail = QRectF(inner.left(), y, inner.width(), heights.detail);
    return lines;
}

// The pixels a line may touch, across the whole tile.
QRect linePixels(const QRectF& line, const QRectF& tile)
{
    return QRectF(tile.left(), line.top(), tile.width(), line.height())
        .toAlignedRect()
        .adjusted(0, -inkMargin, 0, inkMargin);
}

} // namespace

qreal statTileHeight()
{
    const LineHeights& heights = lineHeights();
    const qreal lines = heights.label + heights.value + heights.detail;
    return std::ceil(2 * Style::Size::tilePadding + 2 * Style::Size::tileSpacing + lines);
}

qreal statTileValuePixelSize(const QString& value, qreal width)
{
    const qreal natural = PaintCache::horizontalAdvance(fullValueFont(), value);
    if (natural <= width || natural <= 0) return valuePixelSize;
    return qMax(valuePixelSize * minimumValueScale, valuePixelSize * width / natural);
}

void paintStatTile(QPainter& painter, const QRectF& rect, const StatTileContent& content, const QPalette& palette,
                   const QRegion* exposed, const std::optional<QColor>& behind)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (behind) paintCardBackgroundOn(painter, rect, Style::Size::tileRadius, palette, *behind);
    else paintCardBackground(painter, rect, Style::Size::tileRadius, palette);

    const TileLines lines = tileLines(rect);
    const auto shows = [&](const QRectF& line) { return !exposed || exposed->intersects(linePixels(line, rect)); };
    if (shows(lines.label))
        drawLine(painter, lines.label, content.label, labelFont(), Style::secondaryText(palette));
    if (shows(lines.value)) {
        const qreal pixelSize = statTileValuePixelSize(content.value, lines.value.width());
        drawLine(painter, lines.value, content.value, pixelSize == valuePixelSize ? fullValueFont() : valueFont(pixelSize),
                 content.tint);
    }
    // A missing detail still takes its line, so tiles in a row line up; it leaves the line blank.
    if (content.detail && shows(lines.detail))
        drawLine(painter, lines.detail, *content.detail, detailFont(), Style::secondaryText(palette));
    painter.restore();
}

StatTile::StatTile(StatTileContent content, QWidget* parent) : QWidget(parent), content_(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatTile::setContent(const StatTileContent& content)
{
    if (content == content_) return;
    // Only the lines that changed; a tile's label rarely does, its value on nearly every pass.
    const QRectF tile(rect());
    const TileLines lines = tileLines(tile);
    QRegion changed;
    if (content.label != content_.label) changed += linePixels(lines.label, tile);
    if (content.value != content_.value || content.tint != content_.tint) changed += linePixels(lines.value, tile);
    if (content.detail != content_.detail) changed += linePixels(lines.detail, tile);
    content_ = content;
    update(changed);
}

QSize StatTile::sizeHint() const
{
    return QSize(160, int(statTileHeight()));
}

QSize StatTile::minimumSizeHint() const
{
    return QSize(int(2 * Style::Size::tilePadding + 40), int(statTileHeight()));
}

void StatTile::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRegion exposed = event->region();
    paintStatTile(painter, QRectF(rect()), content_, palette(), &exposed, backdropColor(this));
}

} // namespace orvalis
