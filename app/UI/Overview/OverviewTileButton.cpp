#include "app/UI/Overview/OverviewTileButton.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/Sparkline.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Popover/MenuBarTiles.h"

#include <QFontMetricsF>
#include <QPaintEvent>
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
    const bool header = tile.metric != tile_.metric || tile.symbol != tile_.symbol || tile.title != tile_.title;
    const bool texts = tile.value != tile_.value || tile.detail != tile_.detail;
    const bool line = points != points_;
    tile_ = tile;
    points_ = points;
    const QString name = tile.title + QStringLiteral(": ") + tile.value;
    if (name != accessibleName()) setAccessibleName(name);

    // Only the parts whose content changed are repainted: on most passes the line moves and
    // the texts hold still. A pressed tile is drawn shrunk, so it is repainted whole.
    if (header || isDown()) {
        update();
        return;
    }
    const Parts parts = layoutParts();
    if (texts) update(paintedArea(parts.texts));
    if (line) update(paintedArea(parts.sparkline));
}

OverviewTileButton::Parts OverviewTileButton::layoutParts() const
{
    Parts parts;
    parts.bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF content = parts.bounds.adjusted(padding, padding, -padding, -padding);
    parts.header = QRectF(content.left(), content.top(), content.width(), glyphSize);
    const qreal textTop = parts.header.bottom() + rowSpacing;
    const qreal textHeight = QFontMetricsF(valueFont()).height() + QFontMetricsF(detailFont()).height();
    parts.texts = QRectF(content.left(), textTop, content.width(), textHeight);
    parts.sparkline = QRectF(content.left(), parts.texts.bottom() + rowSpacing, content.width(), sparklineHeight);
    return parts;
}

QRect OverviewTileButton::paintedArea(const QRectF& part)
{
    // A pixel around it for the antialiased edges.
    return part.toAlignedRect().adjusted(-1, -1, 1, 1);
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

void OverviewTileButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const Parts parts = layoutParts();
    const bool down = isDown();
    if (down) {
        painter.translate(parts.bounds.center());
        painter.scale(pressedScale, pressedScale);
        painter.translate(-parts.bounds.center());
    }
    // Parts outside the repainted area are left as they are.
    const auto needed = [&](const QRectF& part) { return down || event->region().intersects(paintedArea(part)); };

    paintCardBackground(painter, parts.bounds, radius, pal);
    if (hovering_) {
        QPainterPath shape;
        shape.addRoundedRect(parts.bounds, radius, radius);
        painter.fillPath(shape, Style::withOpacity(Qt::white, hoverBrightening));
    }

    const QColor tint = Style::metricColor(tile_.metric, pal);
    const QRectF& header = parts.header;
    if (needed(header)) {
        paintGlyph(painter, QRectF(header.left(), header.top(), glyphSize, glyphSize), tile_.symbol, tint);
        const QFontMetricsF chevronMetrics(chevronFont());
        const qreal chevronSize = chevronMetrics.height() * 0.8;
        Symbols::paint(painter,
                       QRectF(header.right() - chevronSize, header.top() + (glyphSize - chevronSize) / 2, chevronSize,
                              chevronSize),
                       u"chevron.right", Style::tertiaryText(pal));
        const QFontMetricsF titleMetrics(titleFont());
        const qreal titleX = header.left() + glyphSize + 8;
        const qreal titleWidth = header.right() - chevronSize - 8 - titleX;
        painter.setFont(titleFont());
        painter.setPen(Style::primaryText(pal));
        painter.drawText(QRectF(titleX, header.top(), titleWidth, glyphSize), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(tile_.title, Qt::ElideRight, titleWidth));
    }

    const QRectF& texts = parts.texts;
    if (needed(texts)) {
        const QFontMetricsF valueMetrics(valueFont());
        painter.setFont(valueFont());
        painter.setPen(Style::primaryText(pal));
        painter.drawText(QRectF(texts.left(), texts.top(), texts.width(), valueMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, valueMetrics.elidedText(tile_.value, Qt::ElideRight, texts.width()));

        const QFontMetricsF detailMetrics(detailFont());
        painter.setFont(detailFont());
        painter.setPen(Style::secondaryText(pal));
        painter.drawText(QRectF(texts.left(), texts.top() + valueMetrics.height(), texts.width(), detailMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         detailMetrics.elidedText(tile_.detail, Qt::ElideRight, texts.width()));
    }

    if (needed(parts.sparkline)) paintSparkline(painter, parts.sparkline, points_, tint, sparklineMaximum(tile_.metric));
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
