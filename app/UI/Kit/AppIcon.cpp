/*
 * Paints an app's icon into the square centred in a given area, taken from IconCache or, for this
 * application's own name, its window icon; without a usable picture it paints a symbol on a
 * rounded square instead. Both public paint functions go through paintIconOrFallback, which over
 * an opaque ground copies the fallback from a PaintCache picture. AppIcon is a fixed-size widget
 * that paints one owner's icon this way.
 */
#include "app/UI/Kit/AppIcon.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/IconCache.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace orvalis {

QString appIconFallbackSymbol(const QString& name)
{
    const QString systemSymbol = QStringLiteral("apple.logo");
    const QString programSymbol = QStringLiteral("terminal.fill");
    return name == QLatin1String("macOS") ? systemSymbol : programSymbol;
}

namespace {

// The icon's own picture, or none where the fallback symbol stands in for it.
std::optional<QIcon> iconFor(const std::optional<QString>& bundlePath, const QString& name)
{
    std::optional<QIcon> icon = IconCache::icon(bundlePath);
    // The window icon is consulted only when the cache has none; a null icon from either source
    // then counts as none, so the fallback is painted.
    if (!icon && name == QCoreApplication::applicationName()) icon = QGuiApplication::windowIcon();
    if (icon && icon->isNull()) return std::nullopt;
    return icon;
}

QRectF iconBox(const QRectF& square)
{
    // The largest square centred in `square`: a 40×30 area gives a 30×30 box starting 5 px in from
    // the left.
    const qreal size = qMin(square.width(), square.height());
    return QRectF(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
}

// The fallback symbol on its rounded square, filling `box`.
void paintFallback(QPainter& painter, const QRectF& box, const QString& name, const QPalette& palette)
{
    // Every measure scales with the box side, so the fallback keeps its proportions at any icon
    // size.
    const qreal size = box.width();
    const qreal side = Style::Size::appIconSquareRatio * size;
    const QRectF inner(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QPainterPath shape;
    const qreal radius = Style::Size::appIconRadiusRatio * size;
    shape.addRoundedRect(inner, radius, radius);
    painter.fillPath(shape, Style::tertiaryFill(palette));
    const qreal symbol = Style::Size::appIconSymbolRatio * size;
    Symbols::paint(painter, QRectF(box.center().x() - symbol / 2, box.center().y() - symbol / 2, symbol, symbol),
                   appIconFallbackSymbol(name), Style::secondaryText(palette));
}

void paintIcon(QPainter& painter, const QRectF& box, const QIcon& icon)
{
    // Asks for a pixmap at the device's pixel ratio so it stays sharp on high-density screens;
    // without a device, ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = icon.pixmap(box.size().toSize(), ratio);
    // The whole pixmap is the source, so a pixmap of another size than requested is still
    // stretched to fill the box.
    painter.drawPixmap(box, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

// The icon, or the fallback: over `ground`, where given and opaque, from a picture of it there.
void paintIconOrFallback(QPainter& painter, const QRectF& square, const std::optional<QString>& bundlePath,
                         const QString& name, const QPalette& palette, const QColor* ground)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = iconBox(square);
    if (const std::optional<QIcon> icon = iconFor(bundlePath, name)) {
        paintIcon(painter, box, *icon);
    } else if (!ground || ground->alpha() != 255) {
        paintFallback(painter, box, name, palette);
    } else {
        // Painted over the ground colour in the picture as it would be over the ground on the
        // device, at the same place within a pixel: the same pixels, edges and all.
        const QString key = QStringLiteral("appIconOn|%1|%2|%3|%4")
                                .arg(appIconFallbackSymbol(name))
                                .arg(Style::tertiaryFill(palette).rgba())
                                .arg(Style::secondaryText(palette).rgba())
                                .arg(ground->rgba());
        // The key holds the symbol and all three colours, so any palette or ground change makes a
        // new picture, while every name that maps to the same symbol shares one.
        PaintCache::paint(painter, box, key, [&](QPainter& canvas, const QRectF& area) {
            // Ground first, over whole device pixels, so the picture is opaque and its fallback
            // blends exactly as it would on the device.
            fillPixels(canvas, area, *ground);
            paintFallback(canvas, area, name, palette);
        });
    }
    painter.restore();
}

} // namespace

void paintAppIcon(QPainter& painter, const QRectF& square, const std::optional<QString>& bundlePath,
                  const QString& name, const QPalette& palette)
{
    paintIconOrFallback(painter, square, bundlePath, name, palette, nullptr);
}

void paintAppIconOn(QPainter& painter, const QRectF& square, const std::optional<QString>& bundlePath,
                    const QString& name, const QPalette& palette, const QColor& ground)
{
    paintIconOrFallback(painter, square, bundlePath, name, palette, &ground);
}

AppIcon::AppIcon(std::optional<QString> bundlePath, QString name, qreal size, QWidget* parent)
    : QWidget(parent), bundlePath_(std::move(bundlePath)), name_(std::move(name)), size_(size)
{
    // Fixed at the hint: a size of 20.5 gives a 21×21 widget.
    setFixedSize(sizeHint());
}

void AppIcon::setOwner(const std::optional<QString>& bundlePath, const QString& name)
{
    // An unchanged owner is not repainted.
    if (bundlePath == bundlePath_ && name == name_) return;
    bundlePath_ = bundlePath;
    name_ = name;
    update();
}

QSize AppIcon::sizeHint() const
{
    const int side = qCeil(size_);
    return QSize(side, side);
}

void AppIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints the exact size_ square from the origin, so the fraction of a pixel added by rounding
    // the widget up stays unpainted.
    paintAppIcon(painter, QRectF(0, 0, size_, size_), bundlePath_, name_, palette());
}

} // namespace orvalis
