/*
 * Paints an app's icon, or a fallback badge, for the widget. iconFor looks each path up through
 * DesktopIconProvider with the names set by useIconNames and keeps a bounded cache of the results.
 * bitmap renders the icon at 36 pixels and, for the tinted look, turns it grey, and paint centres
 * the result in the frame.
 */
#include "OrvalisWidget/Components/AppIconImage.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "app/UI/Kit/DesktopIconProvider.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/Symbols.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace orvalis {
namespace {

constexpr qreal bitmapSize = 36;
constexpr qreal badgeSize = 15;
constexpr qreal badgeRadius = 4;
constexpr qreal badgeSymbolSize = 9;
// The file names the paths; a burst of different ones must not grow the cache without end.
constexpr qsizetype cachedPaths = 64;

AppIconNames* iconNames = nullptr;

QHash<QString, std::optional<QIcon>>& cachedIcons()
{
    static QHash<QString, std::optional<QIcon>> icons;
    return icons;
}

// Icons by path, GUI thread only.
std::optional<QIcon> iconFor(const QString& path)
{
    QHash<QString, std::optional<QIcon>>& icons = cachedIcons();
    // A cached miss also comes back as no icon, so a path without one is looked up only once until
    // the cache is cleared.
    if (const auto it = icons.constFind(path); it != icons.constEnd()) return *it;
    // At 64 paths the whole cache is dropped rather than one entry, which needs no record of use.
    if (icons.size() >= cachedPaths) icons.clear();
    std::optional<QIcon> icon = DesktopIconProvider(iconNames).entryIcon(path);
    icons.insert(path, icon);
    return icon;
}

QImage bitmap(const QIcon& icon, bool tinted)
{
    QImage image = icon.pixmap(QSize(int(bitmapSize), int(bitmapSize))).toImage();
    if (!tinted || image.isNull()) return image;
    // The tinted look keeps the icon's shape and light, without its colours.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int gray = qGray(pixels[x]);
            pixels[x] = qRgba(gray, gray, gray, qAlpha(pixels[x]));
        }
    }
    return image;
}

} // namespace

void AppIconImage::useIconNames(AppIconNames* names)
{
    iconNames = names;
    // Icons looked up with the old names would be stale, so all of them are dropped.
    cachedIcons().clear();
}

bool AppIconImage::hasIcon(const std::optional<QString>& bundlePath)
{
    return bundlePath && iconFor(*bundlePath).has_value();
}

void AppIconImage::paint(WidgetCanvas& canvas, const QRectF& frame, bool tinted) const
{
    const QRectF square(frame.center().x() - size / 2, frame.center().y() - size / 2, size, size);
    QPainter& painter = canvas.painter();
    // save and restore keep these render hints from reaching later painting on the canvas.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const std::optional<QIcon> icon = bundlePath ? iconFor(*bundlePath) : std::nullopt;
    const QImage image = icon ? bitmap(*icon, tinted) : QImage();
    if (!image.isNull()) {
        painter.drawImage(square, image);
    } else {
        // With no icon, or an empty bitmap, a 15-unit rounded badge holding a 9-unit symbol sits
        // at the square's centre.
        const QRectF badge(square.center().x() - badgeSize / 2, square.center().y() - badgeSize / 2, badgeSize,
                           badgeSize);
        QPainterPath shape;
        shape.addRoundedRect(badge, badgeRadius, badgeRadius);
        painter.fillPath(shape, Style::tertiaryFill(canvas.palette()));
        Symbols::paint(painter,
                       QRectF(badge.center().x() - badgeSymbolSize / 2, badge.center().y() - badgeSymbolSize / 2,
                              badgeSymbolSize, badgeSymbolSize),
                       u"terminal.fill", Style::secondaryText(canvas.palette()));
    }
    painter.restore();
}

} // namespace orvalis
