#include "app/UI/Overview/OverviewTileButton.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Sparkline.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Popover/MenuBarTiles.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvalis {
namespace {

using Typography::TextStyle;

constexpr qreal rowSpacing = 6;
// Room around a text's advance for glyphs whose ink reaches past it.
constexpr int inkMargin = 2;

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

// The text as shown in `width`: whole, or elided when it does not fit.
QString shown(const QFont& font, const QString& text, qreal width)
{
    return PaintCache::elidedText(font, text, Qt::ElideRight, width);
}

qreal shownWidth(const QFont& font, const QString& text, qreal width)
{
    return PaintCache::horizontalAdvance(font, shown(font, text, width));
}

// One line of text, elided to its box and centred on it, from the kit's laid-out texts: the
// figures change on every pass but come back to a few values.
void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font)
{
    painter.setFont(font);
    painter.drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter), shown(font, text, box.width()));
}

} // namespace

OverviewTileButton::OverviewTileButton(QWidget* parent)
    : QAbstractButton(parent), titleFont_(Typography::font(TextStyle::callout, QFont::Medium)),
      chevronFont_(Typography::font(TextStyle::caption, QFont::DemiBold)),
      valueFont_(Typography::font(28, QFont::DemiBold)), detailFont_(Typography::font(TextStyle::caption)),
      valueHeight_(lineHeight(valueFont_)), detailHeight_(lineHeight(detailFont_))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void OverviewTileButton::setBackdrop(Backdrop backdrop)
{
    backdrop_ = std::move(backdrop);
    setAttribute(Qt::WA_OpaquePaintEvent, bool(backdrop_.paint));
    update();
}

bool OverviewTileButton::event(QEvent* event)
{
    const bool handled = QAbstractButton::event(event);
    // A style sheet anywhere above the tile makes its style clear the attribute while polishing
    // it; the tile still covers its rectangle itself.
    if (event->type() == QEvent::Polish) setAttribute(Qt::WA_OpaquePaintEvent, bool(backdrop_.paint));
    return handled;
}

void OverviewTileButton::paintBackdrop(QPainter& painter) const
{
    // Unsmoothed, so that every pixel the tile covers is covered whole.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    backdrop_.paint(painter);
    painter.restore();
}

void OverviewTileButton::setTile(const OverviewTile& tile, const QList<HistoryPoint>& points)
{
    const bool newPoints = points != points_;
    if (!newPoints && tile == tile_) return;
    // A line level at the value it held paints the same, though its points moved on in time.
    const bool line = newPoints && !sameLevelSparkline(points_, points);
    const bool header =
        tile.metric != tile_.metric || tile.symbol != tile_.symbol || tile.title != tile_.title;
    const bool named = header || tile.value != tile_.value || tile.detail != tile_.detail || accessibleName().isEmpty();
    const OverviewTile before = std::exchange(tile_, tile);
    if (newPoints) points_ = points;
    if (named) setAccessibleName(spoken({tile.title, tile.value, tile.detail}));

    // Only the parts whose content changed are repainted: on most passes the line moves and
    // the texts hold still. A pressed tile is drawn shrunk, so it is repainted whole.
    if (header || isDown()) {
        update();
        return;
    }
    // Marked as one area: each mark of its own walks up to the window.
    const Parts parts = layoutParts();
    QRegion changed;
    const bool valueChanged = tile.value != before.value;
    const bool detailChanged = tile.detail != before.detail;
    if (valueChanged) changed += lineChangeArea(valueLine(parts), valueFont_, before.value, tile.value, valueWidth_);
    if (detailChanged)
        changed += lineChangeArea(detailLine(parts), detailFont_, before.detail, tile.detail, detailWidth_);
    if (line) changed += paintedArea(parts.sparkline);
    if (changed.isEmpty()) return;
    // The value, the detail and the line lie one under the other: parts that change together
    // with none unchanged between them go out as one rectangle, which the tile's picture and
    // the line are drawn into whole rather than once per rectangle, clipped to it.
    const bool gap = valueChanged && line && !detailChanged;
    update(gap ? changed : QRegion(changed.boundingRect()));
}

QRectF OverviewTileButton::valueLine(const Parts& parts) const
{
    return QRectF(parts.texts.left(), parts.texts.top(), parts.texts.width(), valueHeight_);
}

QRectF OverviewTileButton::detailLine(const Parts& parts) const
{
    const QRectF value = valueLine(parts);
    return QRectF(parts.texts.left(), value.bottom(), parts.texts.width(), detailHeight_);
}

QRect OverviewTileButton::lineChangeArea(const QRectF& line, const QFont& font, const QString& before,
                                         const QString& after, ShownWidth& shown)
{
    // The width the text before was shown at is known from the last change, unless the tile
    // changed size or the text came another way since.
    const bool known = shown.lineWidth == line.width() && shown.text == before;
    const qreal was = known ? shown.width : shownWidth(font, before, line.width());
    const qreal now = shownWidth(font, after, line.width());
    shown = {after, line.width(), now};
    const qreal wider = std::max(was, now);
    return paintedArea(QRectF(line.left(), line.top(), std::min(line.width(), wider), line.height()))
        .adjusted(-inkMargin, 0, inkMargin, 0);
}

OverviewTileButton::Parts OverviewTileButton::layoutParts() const
{
    Parts parts;
    parts.bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF content = parts.bounds.adjusted(padding, padding, -padding, -padding);
    parts.header = QRectF(content.left(), content.top(), content.width(), glyphSize);
    const qreal textTop = parts.header.bottom() + rowSpacing;
    const qreal textHeight = valueHeight_ + detailHeight_;
    parts.texts = QRectF(content.left(), textTop, content.width(), textHeight);
    parts.sparkline =
        QRectF(content.left(), parts.texts.bottom() + rowSpacing, content.width(), sparklineHeight);
    return parts;
}

QRect OverviewTileButton::paintedArea(const QRectF& part)
{
    // A pixel around it for the antialiased edges.
    return part.toAlignedRect().adjusted(-1, -1, 1, 1);
}

QSize OverviewTileButton::sizeHint() const
{
    const qreal height = 2 * padding + glyphSize + rowSpacing + valueHeight_ +
                         detailHeight_ + rowSpacing + sparklineHeight;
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
    const QString backdrop = backdrop_.paint && !down ? backdrop_.key() : QString();
    if (!backdrop.isEmpty()) {
        // Kept by the tile itself: the key moves on with each step of an animated tint. It is
        // put together again only when its parts change, as the tile paints on every pass.
        if (backdrop != pictureKey_.backdrop || pal.cacheKey() != pictureKey_.palette)
            pictureKey_ = {backdrop, pal.cacheKey(), QStringLiteral("%1|%2").arg(backdrop).arg(pal.cacheKey())};
        backdropPicture_.paint(painter, QRectF(rect()), pictureKey_.key, [&](QPainter& canvas, const QRectF&) {
            paintBackdrop(canvas);
            paintCardBackground(canvas, parts.bounds, radius, pal);
        });
    } else {
        if (backdrop_.paint) paintBackdrop(painter);
        if (down) {
            painter.translate(parts.bounds.center());
            painter.scale(pressedScale, pressedScale);
            painter.translate(-parts.bounds.center());
        }
        paintCardBackground(painter, parts.bounds, radius, pal);
    }
    // Parts outside the repainted area are left as they are.
    const auto needed = [&](const QRectF& part) {
        return down || event->region().intersects(paintedArea(part));
    };

    if (hovering_) {
        QPainterPath shape;
        shape.addRoundedRect(parts.bounds, radius, radius);
        painter.fillPath(shape, Style::withOpacity(Qt::white, hoverBrightening));
    }

    const QColor tint = metricTint(pal);
    const QRectF& header = parts.header;
    if (needed(header)) {
        paintGlyph(painter, QRectF(header.left(), header.top(), glyphSize, glyphSize), tile_.symbol, tint);
        const qreal chevronSize = lineHeight(chevronFont_) * 0.8;
        Symbols::paint(painter,
                       QRectF(header.right() - chevronSize, header.top() + (glyphSize - chevronSize) / 2,
                              chevronSize, chevronSize),
                       u"chevron.right", Style::tertiaryText(pal));
        const qreal titleX = header.left() + glyphSize + 8;
        const qreal titleWidth = header.right() - chevronSize - 8 - titleX;
        painter.setPen(Style::primaryText(pal));
        drawLine(painter, QRectF(titleX, header.top(), titleWidth, glyphSize), tile_.title, titleFont_);
    }

    const QRectF value = valueLine(parts);
    if (needed(value)) {
        painter.setPen(Style::primaryText(pal));
        drawLine(painter, value, tile_.value, valueFont_);
    }
    const QRectF detail = detailLine(parts);
    if (needed(detail)) {
        painter.setPen(Style::secondaryText(pal));
        drawLine(painter, detail, tile_.detail, detailFont_);
    }

    if (needed(parts.sparkline))
        paintSparkline(painter, parts.sparkline, points_, tint, sparklineMaximum(tile_.metric), sparkline_);
}

QColor OverviewTileButton::metricTint(const QPalette& palette) const
{
    // Looked up on every pass's repaint; it follows only the metric and the palette.
    if (!tint_ || tint_->metric != tile_.metric || tint_->palette != palette.cacheKey())
        tint_ = Tint{tile_.metric, palette.cacheKey(), Style::metricColor(tile_.metric, palette)};
    return tint_->colour;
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
