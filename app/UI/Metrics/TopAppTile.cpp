#include "app/UI/Metrics/TopAppTile.h"

#include "app/Core/Model/L10n.h"
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvalis {
namespace {

using Typography::TextStyle;

constexpr qreal padding = 12;
constexpr qreal radius = 10;
constexpr qreal spacing = 4;
constexpr qreal iconSize = 18;
constexpr qreal iconSpacing = 6;

} // namespace

TopAppTile::TopAppTile(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    app_.name = app_.figure = QStringLiteral("\u2014");
}

void TopAppTile::setTopApp(const MetricHeader::TopApp& app)
{
    if (app == app_) return;
    app_ = app;
    update();
}

QSize TopAppTile::sizeHint() const
{
    return {160, qCeil(statTileHeight())};
}

QSize TopAppTile::minimumSizeHint() const
{
    return {100, qCeil(statTileHeight())};
}

void TopAppTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QColor fill = Style::tertiaryFill(colours);
    PaintCache::paint(painter, QRectF(rect()), QStringLiteral("topAppTile|%1").arg(fill.rgba()),
                      [&](QPainter& layer, const QRectF& area) {
        QPainterPath shape;
        shape.addRoundedRect(area, radius, radius);
        layer.fillPath(shape, fill);
    });

    const QRectF inner = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const QFont caption = Typography::font(TextStyle::caption);
    const QFont headline = Typography::font(TextStyle::headline);
    const qreal captionHeight = QFontMetricsF(caption).height();
    const qreal rowHeight = std::max(iconSize, QFontMetricsF(headline).height());
    const qreal total = captionHeight * 2 + rowHeight + spacing * 2;
    qreal y = inner.top() + std::max(0.0, (inner.height() - total) / 2);

    const auto line = [&](const QString& text, const QFont& font, const QColor& colour, qreal left, qreal height) {
        painter.setFont(font);
        painter.setPen(colour);
        const QRectF box(left, y, inner.right() - left, height);
        PaintCache::drawText(painter, box, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                             PaintCache::elidedText(font, text, Qt::ElideRight, box.width()));
    };
    line(L10n::tr("Top app"), caption, Style::secondaryText(colours), inner.left(), captionHeight);
    y += captionHeight + spacing;
    paintAppIcon(painter, QRectF(inner.left(), y + (rowHeight - iconSize) / 2, iconSize, iconSize), app_.bundlePath,
                 app_.iconName, colours);
    line(app_.name, headline, Style::primaryText(colours), inner.left() + iconSize + iconSpacing, rowHeight);
    y += rowHeight + spacing;
    line(app_.figure, caption, Style::secondaryText(colours), inner.left(), captionHeight);
}

} // namespace orvalis
