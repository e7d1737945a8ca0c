#include "app/UI/Kit/StatTile.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvalis {
namespace {

constexpr qreal valuePixelSize = 26;
constexpr qreal minimumValueScale = 0.7;

QFont labelFont()
{
    return Typography::font(Typography::TextStyle::callout);
}

QFont valueFont(qreal pixelSize)
{
    return Typography::font(pixelSize, QFont::DemiBold);
}

QFont detailFont()
{
    return Typography::font(Typography::TextStyle::caption);
}

void drawLine(QPainter& painter, const QRectF& line, const QString& text, const QFont& font, const QColor& color)
{
    painter.setFont(font);
    painter.setPen(color);
    PaintCache::drawText(painter, line, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                         PaintCache::elidedText(font, text, Qt::ElideRight, line.width()));
}

} // namespace

qreal statTileHeight()
{
    const qreal lines = QFontMetricsF(labelFont()).height() + QFontMetricsF(valueFont(valuePixelSize)).height()
                        + QFontMetricsF(detailFont()).height();
    return std::ceil(2 * Style::Size::tilePadding + 2 * Style::Size::tileSpacing + lines);
}

qreal statTileValuePixelSize(const QString& value, qreal width)
{
    const qreal natural = PaintCache::horizontalAdvance(valueFont(valuePixelSize), value);
    if (natural <= width || natural <= 0) return valuePixelSize;
    return qMax(valuePixelSize * minimumValueScale, valuePixelSize * width / natural);
}

void paintStatTile(QPainter& painter, const QRectF& rect, const StatTileContent& content, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardBackground(painter, rect, Style::Size::tileRadius, palette);

    const QRectF inner = rect.adjusted(Style::Size::tilePadding, Style::Size::tilePadding, -Style::Size::tilePadding,
                                       -Style::Size::tilePadding);
    qreal y = inner.top();
    const qreal labelHeight = QFontMetricsF(labelFont()).height();
    drawLine(painter, QRectF(inner.left(), y, inner.width(), labelHeight), content.label, labelFont(),
             Style::secondaryText(palette));
    y += labelHeight + Style::Size::tileSpacing;

    // The value line keeps the full-size height, so a shrunk value does not move the detail.
    const qreal valueHeight = QFontMetricsF(valueFont(valuePixelSize)).height();
    const QFont shrunk = valueFont(statTileValuePixelSize(content.value, inner.width()));
    drawLine(painter, QRectF(inner.left(), y, inner.width(), valueHeight), content.value, shrunk, content.tint);
    y += valueHeight + Style::Size::tileSpacing;

    // A missing detail still takes its line, so tiles in a row line up.
    const qreal detailHeight = QFontMetricsF(detailFont()).height();
    drawLine(painter, QRectF(inner.left(), y, inner.width(), detailHeight), content.detail.value_or(QStringLiteral(" ")),
             detailFont(), Style::secondaryText(palette));
    painter.restore();
}

StatTile::StatTile(StatTileContent content, QWidget* parent) : QWidget(parent), content_(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatTile::setContent(const StatTileContent& content)
{
    if (content == content_) return;
    content_ = content;
    update();
}

QSize StatTile::sizeHint() const
{
    return QSize(160, int(statTileHeight()));
}

QSize StatTile::minimumSizeHint() const
{
    return QSize(int(2 * Style::Size::tilePadding + 40), int(statTileHeight()));
}

void StatTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintStatTile(painter, QRectF(rect()), content_, palette());
}

} // namespace orvalis
