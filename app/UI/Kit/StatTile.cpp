#include "app/UI/Kit/StatTile.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <array>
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

// What each line showed when last painted: its text as shown in the line's width, which holds
// while the text and the width do.
struct StatTile::ShownLines {
    struct Line {
        QString text;
        qreal width = -1;
        QString shown;
        qreal pixelSize = valuePixelSize;
    };
    std::array<Line, 3> lines;
};

namespace {

void paintTile(QPainter& painter, const QRectF& rect, const StatTileContent& content, const QPalette& palette,
               const QRegion* exposed, const std::optional<QColor>& behind, StatTile::ShownLines& shown)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (behind) paintCardBackgroundOn(painter, rect, Style::Size::tileRadius, palette, *behind);
    else paintCardBackground(painter, rect, Style::Size::tileRadius, palette);

    const TileLines boxes = tileLines(rect);
    const auto line = [&](StatTile::ShownLines::Line& was, const QRectF& box, const QString& text, bool value,
                          const QFont& font, const QColor& ink) {
        if (exposed && !exposed->intersects(linePixels(box, rect))) return;
        const bool same = was.text == text && was.width == box.width();
        if (!same) {
            was.text = text;
            was.width = box.width();
            was.pixelSize = value ? statTileValuePixelSize(text, box.width()) : valuePixelSize;
        }
        // A value too wide for the line is shrunk, down to a floor, and elided past that.
        std::optional<QFont> shrunk;
        if (was.pixelSize != valuePixelSize) shrunk = valueFont(was.pixelSize);
        const QFont& shownFont = shrunk ? *shrunk : font;
        if (!same) was.shown = PaintCache::elidedText(shownFont, text, Qt::ElideRight, box.width());
        painter.setFont(shownFont);
        painter.setPen(ink);
        painter.drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), was.shown);
    };
    line(shown.lines[0], boxes.label, content.label, false, labelFont(), Style::secondaryText(palette));
    line(shown.lines[1], boxes.value, content.value, true, fullValueFont(), content.tint);
    // A missing detail still takes its line, so tiles in a row line up; it leaves the line blank.
    if (content.detail)
        line(shown.lines[2], boxes.detail, *content.detail, false, detailFont(), Style::secondaryText(palette));
    painter.restore();
}

} // namespace

void paintStatTile(QPainter& painter, const QRectF& rect, const StatTileContent& content, const QPalette& palette,
                   const QRegion* exposed, const std::optional<QColor>& behind)
{
    StatTile::ShownLines shown;
    paintTile(painter, rect, content, palette, exposed, behind, shown);
}

StatTile::StatTile(StatTileContent content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), shown_(std::make_unique<ShownLines>())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(spoken({content_.label, content_.value, content_.detail.value_or(QString())}));
}

void StatTile::setContent(const StatTileContent& content)
{
    if (content == content_) return;
    if (content.label != content_.label || content.value != content_.value || content.detail != content_.detail)
        setAccessibleName(spoken({content.label, content.value, content.detail.value_or(QString())}));
    // Only the lines that changed; a tile's label rarely does, its value on nearly every pass.
    const QRectF tile(rect());
    const TileLines lines = tileLines(tile);
    const bool label = content.label != content_.label;
    const bool value = content.value != content_.value || content.tint != content_.tint;
    const bool detail = content.detail != content_.detail;
    content_ = content;
    // The pixels of neighbouring lines overlap, so lines changed in a run are one rectangle.
    if (label && detail && !value) {
        update(QRegion(linePixels(lines.label, tile)) + linePixels(lines.detail, tile));
        return;
    }
    QRect changed;
    if (label) changed |= linePixels(lines.label, tile);
    if (value) changed |= linePixels(lines.value, tile);
    if (detail) changed |= linePixels(lines.detail, tile);
    update(changed);
}

StatTile::~StatTile() = default;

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
    paintTile(painter, QRectF(rect()), content_, palette(), &exposed, backdropColor(this), *shown_);
}

} // namespace orvalis
