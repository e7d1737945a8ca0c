#include "app/UI/Popover/MenuBarTileView.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/Sparkline.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvalis {
namespace {

using Typography::TextStyle;

QFont captionFont() { return Typography::font(TextStyle::caption, QFont::DemiBold); }
QFont valueFont() { return Typography::font(18, QFont::Bold); }
QFont detailFont() { return Typography::font(TextStyle::caption2); }

constexpr qreal rowSpacing = 2;

} // namespace

MenuBarTileView::MenuBarTileView(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void MenuBarTileView::setTile(const MenuBarTile& tile, const QList<HistoryPoint>& points)
{
    if (tile == tile_ && points == points_) return;
    tile_ = tile;
    points_ = tile.series ? points : QList<HistoryPoint>{};
    setAccessibleName(tile.title + QStringLiteral(": ") + tile.value);
    update();
}

QSize MenuBarTileView::sizeHint() const
{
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
    if (hovered_ || isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, radius, radius);
        painter.fillPath(shape, isDown() ? Style::tertiaryFill(pal) : Style::quaternaryFill(pal));
    }

    const QColor tint = Style::namedColor(tile_.color, pal);
    const QRectF content = bounds.adjusted(padding, padding, -padding, -padding);
    qreal y = content.top();

    const QFontMetricsF captionMetrics(captionFont());
    const qreal symbolSize = captionMetrics.height() - 1;
    Symbols::paint(painter, QRectF(content.left(), y + 0.5, symbolSize, symbolSize), tile_.symbol, tint);
    painter.setFont(captionFont());
    painter.setPen(tint);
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

    // The last row sits on the tile's bottom edge: detail at the left, sparkline at the right.
    qreal detailWidth = content.width();
    if (tile_.series) {
        const QRectF spark(content.right() - sparklineSize.width(), content.bottom() - sparklineSize.height(),
                           sparklineSize.width(), sparklineSize.height());
        paintSparkline(painter, spark, points_, tint, sparklineMaximum(*tile_.series));
        detailWidth -= sparklineSize.width() + 6;
    }
    const QFontMetricsF detailMetrics(detailFont());
    painter.setFont(detailFont());
    painter.setPen(Style::secondaryText(pal));
    painter.drawText(QRectF(content.left(), content.bottom() - detailMetrics.height(), detailWidth, detailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignBottom, detailMetrics.elidedText(tile_.detail, Qt::ElideRight, detailWidth));
}

void MenuBarTileView::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuBarTileView::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace orvalis
