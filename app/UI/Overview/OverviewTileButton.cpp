#include "app/UI/Overview/OverviewTileButton.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/Sparkline.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Popover/MenuBarTiles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvalis {
namespace {

using Typography::TextStyle;

QFont titleFont() { return Typography::font(TextStyle::callout, QFont::Medium); }
QFont chevronFont() { return Typography::font(TextStyle::caption, QFont::DemiBold); }
QFont valueFont() { return Typography::font(28, QFont::DemiBold); }
QFont detailFont() { return Typography::font(TextStyle::caption); }

constexpr qreal rowSpacing = 6;

} // namespace

OverviewTileButton::OverviewTileButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void OverviewTileButton::setTile(const OverviewTile& tile, const QList<HistoryPoint>& points)
{
    if (tile == tile_ && points == points_) return;
    tile_ = tile;
    points_ = points;
    setAccessibleName(tile.title + QStringLiteral(": ") + tile.value);
    update();
}

QSize OverviewTileButton::sizeHint() const
{
    const qreal height = 2 * padding + glyphSize + rowSpacing + QFontMetricsF(valueFont()).height()
                         + QFontMetricsF(detailFont()).height() + rowSpacing + sparklineHeight;
    return QSize(230, int(std::ceil(height)));
}

QSize OverviewTileButton::minimumSizeHint() const
{
    return QSize(120, sizeHint().height());
}

void OverviewTileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown()) {
        painter.translate(bounds.center());
        painter.scale(pressedScale, pressedScale);
        painter.translate(-bounds.center());
    }
    paintCardBackground(painter, bounds, radius, pal);
    if (hovering_) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, radius, radius);
        painter.fillPath(shape, Style::withOpacity(Qt::white, hoverBrightening));
    }

    const QColor tint = Style::metricColor(tile_.metric, pal);
    const QRectF content = bounds.adjusted(padding, padding, -padding, -padding);
    qreal y = content.top();

    paintGlyph(painter, QRectF(content.left(), y, glyphSize, glyphSize), tile_.symbol, tint);
    const QFontMetricsF chevronMetrics(chevronFont());
    const qreal chevronSize = chevronMetrics.height() * 0.8;
    Symbols::paint(painter, QRectF(content.right() - chevronSize, y + (glyphSize - chevronSize) / 2, chevronSize, chevronSize),
                   u"chevron.right", Style::tertiaryText(pal));
    const QFontMetricsF titleMetrics(titleFont());
    const qreal titleX = content.left() + glyphSize + 8;
    const qreal titleWidth = content.right() - chevronSize - 8 - titleX;
    painter.setFont(titleFont());
    painter.setPen(Style::primaryText(pal));
    painter.drawText(QRectF(titleX, y, titleWidth, glyphSize), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(tile_.title, Qt::ElideRight, titleWidth));
    y += glyphSize + rowSpacing;

    const QFontMetricsF valueMetrics(valueFont());
    painter.setFont(valueFont());
    painter.drawText(QRectF(content.left(), y, content.width(), valueMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     valueMetrics.elidedText(tile_.value, Qt::ElideRight, content.width()));
    y += valueMetrics.height();

    const QFontMetricsF detailMetrics(detailFont());
    painter.setFont(detailFont());
    painter.setPen(Style::secondaryText(pal));
    painter.drawText(QRectF(content.left(), y, content.width(), detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     detailMetrics.elidedText(tile_.detail, Qt::ElideRight, content.width()));
    y += detailMetrics.height() + rowSpacing;

    paintSparkline(painter, QRectF(content.left(), y, content.width(), sparklineHeight), points_, tint,
                   sparklineMaximum(tile_.metric));
}

void OverviewTileButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OverviewTileButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace orvalis
