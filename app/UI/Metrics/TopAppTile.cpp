/*
 * Paints the "Top app" tile: a rounded background in the tertiary fill, then three lines (caption,
 * icon with name, figure) centred vertically in the padded inner area. lines() lays them out and
 * linePixels widens each line to a full-width strip with an ink margin. setTopApp repaints only
 * the strips whose content changed, and paintEvent skips any line outside the exposed region. When
 * backdropColor finds a colour behind the tile, page colour and tile are cached as one picture,
 * and the icon is drawn over the tile's inside colour worked out by insideColor.
 */
#include "app/UI/Metrics/TopAppTile.h"

#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QHash>
#include <QImage>
#include <QPaintEvent>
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
// Room around a line for ink that reaches past its box.
constexpr int inkMargin = 2;
// The opaque colour of the tile's flat inside over `behind`, as its picture blends the fill there.
QColor insideColor(const QColor& behind, const QColor& fill)
{
    // Shared by every tile and keyed by the pair of colours, so the offscreen blend below runs
    // once per pair.
    static QHash<QPair<QRgb, QRgb>, QColor> known;
    const QPair<QRgb, QRgb> key(behind.rgba(), fill.rgba());
    if (const auto found = known.constFind(key); found != known.cend()) return *found;
    // The rounded rectangle is painted into a 32-pixel image and its centre pixel, far from the
    // corners, is sampled. This reads the blend the painter actually produces instead of computing
    // it.
    constexpr int side = 32;
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
        painter.fillPath(path, fill);
    }
    QImage inside(1, 1, QImage::Format_ARGB32_Premultiplied);
    inside.fill(behind);
    {
        QPainter painter(&inside);
        // Drawing that one pixel over a 1×1 image filled with `behind` composites it the same way
        // the tile composites over the page.
        painter.drawImage(QPointF(0, 0), shape, QRectF(side / 2, side / 2, 1, 1));
    }
    // Colours in use are few; the cap only guards against a caller that animates them.
    if (known.size() >= 64) known.clear();
    return *known.insert(key, inside.pixelColor(0, 0));
}

} // namespace

TopAppTile::TopAppTile(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both lines show a dash until the first setTopApp.
    app_.name = app_.figure = QStringLiteral("\u2014");
}

void TopAppTile::setTopApp(const MetricHeader::TopApp& app)
{
    // An identical app returns without touching the accessible name or repainting.
    if (app == app_) return;
    // The accessible name is only rebuilt when a spoken part changes; a new bundle path or icon
    // name alone leaves it as it is.
    if (app.name != app_.name || app.figure != app_.figure) setAccessibleName(spoken({app.name, app.figure}));
    // The figure moves on nearly every pass; the app itself changes far less often.
    const Lines at = lines();
    // The two lines' pixels overlap: together they are one rectangle.
    QRect changed;
    // Icon and name share the app line, so a change to any of bundle path, icon name or name
    // repaints that strip.
    if (app.bundlePath != app_.bundlePath || app.iconName != app_.iconName || app.name != app_.name)
        changed |= linePixels(at.app);
    if (app.figure != app_.figure) changed |= linePixels(at.figure);
    app_ = app;
    update(changed);
}

TopAppTile::Lines TopAppTile::lines() const
{
    const QRectF inner = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const qreal captionHeight = Typography::lineHeight(TextStyle::caption);
    const qreal rowHeight = std::max(iconSize, Typography::lineHeight(TextStyle::headline));
    // Two caption lines, the app row and two gaps. For example, a caption height of 16, a row of
    // 22 and spacing 4 give 16·2 + 22 + 8 = 62.
    const qreal total = captionHeight * 2 + rowHeight + spacing * 2;
    // The block is centred in the inner area; when it is taller than that area, the clamp at zero
    // pins it to the top and lets it run past the bottom.
    qreal y = inner.top() + std::max(0.0, (inner.height() - total) / 2);
    Lines at;
    at.caption = QRectF(inner.left(), y, inner.width(), captionHeight);
    y += captionHeight + spacing;
    at.app = QRectF(inner.left(), y, inner.width(), rowHeight);
    y += rowHeight + spacing;
    at.figure = QRectF(inner.left(), y, inner.width(), captionHeight);
    return at;
}

QRect TopAppTile::linePixels(const QRectF& line) const
{
    // The strip spans the whole tile width whatever the line's horizontal extent, and grows by
    // inkMargin above and below. toAlignedRect rounds outward to whole pixels.
    return QRectF(0, line.top(), width(), line.height()).toAlignedRect().adjusted(0, -inkMargin, 0, inkMargin);
}

QSize TopAppTile::sizeHint() const
{
    return {160, qCeil(statTileHeight())};
}

QSize TopAppTile::minimumSizeHint() const
{
    return {100, qCeil(statTileHeight())};
}

void TopAppTile::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QColor fill = Style::tertiaryFill(colours);
    const auto background = [&](QPainter& layer, const QRectF& area) {
        QPainterPath shape;
        shape.addRoundedRect(area, radius, radius);
        layer.fillPath(shape, fill);
    };
    const auto kept = [&](QPainter& on) {
        // The tile's own background picture is cached under a key built from the fill colour
        // alone.
        PaintCache::paint(on, QRectF(rect()), PaintCache::colorKey("topAppTile", fill.rgba()), background);
    };
    // Over the page's colour the tile covers its pixels whole from one opaque picture.
    const std::optional<QColor> behind = backdropColor(this);
    // With a backdrop colour, the page colour and the tile are painted into one cached picture
    // keyed by both colours, so the tile's pixels, corners included, are covered whole.
    if (behind) {
        PaintCache::paint(painter, QRectF(rect()), PaintCache::colorKey("topAppTileOn", fill.rgba(), behind->rgba()),
                          [&](QPainter& canvas, const QRectF& area) {
            fillPixels(canvas, area, *behind);
            kept(canvas);
        });
    } else {
        kept(painter);
    }

    const Lines at = lines();
    const QRegion& exposed = event->region();
    const auto line = [&](const QRectF& box, const QString& text, TextStyle style, const QColor& colour) {
        // A line outside the exposed region is skipped, so a partial update from setTopApp redraws
        // only the changed strips.
        if (!exposed.intersects(linePixels(box))) return;
        const QFont& font = Typography::font(style);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                         PaintCache::elidedText(font, text, Qt::ElideRight, box.width()));
    };
    line(at.caption, L10n::tr("Top app"), TextStyle::caption, Style::secondaryText(colours));
    // The icon uses the same exposure test as the name, since both lie on the app strip.
    if (exposed.intersects(linePixels(at.app))) {
        const QRectF icon(at.app.left(), at.app.top() + (at.app.height() - iconSize) / 2, iconSize, iconSize);
        // Over the page's colour the icon is copied over the tile's flat inside, which the
        // caption above it leaves as it is.
        if (behind) paintAppIconOn(painter, icon, app_.bundlePath, app_.iconName, colours, insideColor(*behind, fill));
        else paintAppIcon(painter, icon, app_.bundlePath, app_.iconName, colours);
    }
    // The name starts after the icon and its gap, on the same strip.
    line(at.app.adjusted(iconSize + iconSpacing, 0, 0, 0), app_.name, TextStyle::headline, Style::primaryText(colours));
    line(at.figure, app_.figure, TextStyle::caption, Style::secondaryText(colours));
}

} // namespace orvalis
