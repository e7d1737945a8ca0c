/*
 * Paints one popover tile as a button: a card background with a hover or pressed highlight, a
 * coloured symbol and caption, the large value, and a bottom row where the detail and an optional
 * sparkline share the width. The static sparklineWidth and detailWidth split that row using fonts
 * and the tile alone, and paintEvent draws with the same split. setTile skips work when nothing
 * changed, and the enter and leave handlers keep hovered_ current for painting.
 */
#include "app/UI/Popover/MenuBarTileView.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/Sparkline.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

using Typography::TextStyle;

constexpr qreal rowSpacing = 2;

} // namespace

QFont MenuBarTileView::captionFont() { return Typography::font(TextStyle::caption, QFont::DemiBold); }
QFont MenuBarTileView::valueFont() { return Typography::font(18, QFont::Bold); }
QFont MenuBarTileView::detailFont() { return Typography::font(TextStyle::caption2); }

qreal MenuBarTileView::sparklineWidth(const QString& detail, qreal contentWidth)
{
    // The detail's advance is rounded up, and the sparkline gets what remains after the gap,
    // clamped between 26 and 54. In a 140-wide row a 70-wide detail leaves 64, so 54 is used. A
    // 100-wide detail gives 34, and a 120-wide detail drops to 26, where the detail gets elided.
    const qreal needed = std::ceil(QFontMetricsF(detailFont()).horizontalAdvance(detail));
    const qreal room = contentWidth - needed - detailGap;
    return std::clamp<qreal>(room, minimumSparklineWidth, sparklineSize.width());
}

qreal MenuBarTileView::detailWidth(const MenuBarTile& tile, qreal contentWidth)
{
    // A tile without a series gives the whole row to its detail.
    if (!tile.series) return contentWidth;
    // In a 140-wide row with a 54-wide sparkline, the detail gets 140 - 54 - 6 = 80.
    return contentWidth - sparklineWidth(tile.detail, contentWidth) - detailGap;
}

MenuBarTileView::MenuBarTileView(QWidget* parent) : PaintedButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void MenuBarTileView::setTile(const MenuBarTile& tile, const QList<HistoryPoint>& points)
{
    // The same tile and points arriving again cause no repaint and no new accessible name.
    if (tile == tile_ && points == points_) return;
    tile_ = tile;
    // Points are dropped for tiles without a series, so paintEvent never holds a line it would not
    // draw.
    points_ = tile.series ? points : QList<HistoryPoint>{};
    setAccessibleName(spoken({tile.title, tile.value, tile.detail}));
    update();
}

QSize MenuBarTileView::sizeHint() const
{
    // Both paddings, the caption and value lines each followed by rowSpacing, and the taller of
    // the detail line and the 16-pixel sparkline.
    const qreal height = padding * 2 + QFontMetricsF(captionFont()).height() + rowSpacing
                         + QFontMetricsF(valueFont()).height() + rowSpacing
                         + std::max<qreal>(QFontMetricsF(detailFont()).height(), sparklineSize.height());
    return QSize(160, int(std::ceil(height)));
}

void MenuBarTileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRectF bounds = QRectF(rect());
    paintCardBackground(painter, bounds, radius, pal);
    // tileBackground follows the colour actually under the caption, so legibleOn below can pick
    // ink against it.
    QColor tileBackground = Style::composited(Style::quinaryFill(pal), Style::systemBackground(pal));
    if (hovered_ || isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, radius, radius);
        // Pressed takes the stronger tertiary fill and hover the quaternary one; the highlight is
        // then composited into the background used for the contrast check.
        const QColor highlight = isDown() ? Style::tertiaryFill(pal) : Style::quaternaryFill(pal);
        painter.fillPath(shape, highlight);
        tileBackground = Style::composited(highlight, tileBackground);
    }

    const QColor tint = Style::namedColor(tile_.color, pal);
    // The symbol keeps the page colour; the caption's text is deepened until it reads on the tile.
    const QColor captionInk = Style::legibleOn(tint, tileBackground);
    const QRectF content = bounds.adjusted(padding, padding, -padding, -padding);
    qreal y = content.top();

    const QFontMetricsF captionMetrics(captionFont());
    // The symbol is one pixel smaller than the caption line and offset half a pixel, which centres
    // it on the line.
    const qreal symbolSize = captionMetrics.height() - 1;
    Symbols::paint(painter, QRectF(content.left(), y + 0.5, symbolSize, symbolSize), tile_.symbol, tint);
    painter.setFont(captionFont());
    painter.setPen(captionInk);
    const qreal captionX = content.left() + symbolSize + 4;
    painter.drawText(QRectF(captionX, y, content.right() - captionX, captionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(tile_.title, Qt::ElideRight, content.right() - captionX));
    y += captionMetrics.height() + rowSpacing;

    const QFontMetricsF valueMetrics(valueFont());
    painter.setFont(valueFont());
    painter.setPen(Style::primaryText(pal));
    painter.drawText(QRectF(content.left(), y, content.width(), valueMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     valueMetrics.elidedText(tile_.value, Qt::ElideRight, content.width()));
    y += valueMetrics.height() + rowSpacing;

    // The last row sits on the tile's bottom edge: detail at the left, sparkline at the right,
    // the sparkline giving up width before the detail is cut.
    const qreal detailWidth = MenuBarTileView::detailWidth(tile_, content.width());
    if (tile_.series) {
        const qreal sparkWidth = sparklineWidth(tile_.detail, content.width());
        const QRectF spark(content.right() - sparkWidth, content.bottom() - sparklineSize.height(), sparkWidth,
                           sparklineSize.height());
        // The sparkline sits at the content's bottom-right corner; sparklineMaximum pins the scale
        // at 100 for CPU and GPU percentages and leaves other metrics unpinned.
        paintSparkline(painter, spark, points_, tint, sparklineMaximum(*tile_.series));
    }
    const QFontMetricsF detailMetrics(detailFont());
    painter.setFont(detailFont());
    painter.setPen(Style::secondaryText(pal));
    // The detail is bottom-aligned to the same edge as the sparkline and elided to the width left
    // beside it.
    painter.drawText(QRectF(content.left(), content.bottom() - detailMetrics.height(), detailWidth, detailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignBottom, detailMetrics.elidedText(tile_.detail, Qt::ElideRight, detailWidth));
    paintFocus(painter, radius);
}

void MenuBarTileView::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    // The base class still gets the event after the hover flag changes.
    PaintedButton::enterEvent(event);
}

void MenuBarTileView::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    PaintedButton::leaveEvent(event);
}

} // namespace orvalis
