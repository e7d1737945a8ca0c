/*
 * Maps symbol names to bundled SVG outline icons, tints each file's text with a colour, renders it
 * into a square image and paints that image. symbolFile finds a name's row in the entries table.
 * tintedSvg reads that file through fileBytes and edits its attributes. rendered turns the edited
 * SVG into an image cached by name, RGB and pixel size. paint and pixmap draw that image and apply
 * the colour's alpha as opacity. The render cache and its counter sit behind one mutex.
 */
#include "app/UI/Kit/Symbols.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvalis::Symbols {
namespace {

// One table row: the name callers pass, the icon file's base name, and whether the outline's
// unfilled areas are also painted in the tint; "heart" and "heart.fill" share one file and differ
// only there.
struct Entry {
    const char* name;
    const char* file;
    bool filled;
};

// Symbol names the system uses, mapped to the vendored outline icons.
constexpr std::array entries{
    Entry{"heart", "heart", false},
    Entry{"heart.fill", "heart", true},
    Entry{"heart.text.square.fill", "heart-pulse", false},
    Entry{"cpu.fill", "cpu", false},
    Entry{"cpu", "cpu", false},
    Entry{"memorychip.fill", "memory-stick", false},
    Entry{"memorychip", "memory-stick", false},
    Entry{"internaldrive.fill", "hard-drive", false},
    Entry{"internaldrive", "hard-drive", false},
    Entry{"network", "network", false},
    Entry{"square.stack.3d.up.fill", "gpu", false},
    Entry{"bolt.fill", "zap", true},
    Entry{"sparkles", "sparkles", false},
    Entry{"brain.head.profile", "brain", false},
    Entry{"chevron.left.forwardslash.chevron.right", "code-xml", false},
    Entry{"speaker.wave.2.fill", "volume-2", false},
    Entry{"speaker.slash.fill", "volume-x", false},
    Entry{"thermometer.medium", "thermometer", false},
    Entry{"power", "power", false},
    Entry{"bell.fill", "bell", false},
    Entry{"battery.100percent.bolt", "battery-charging", false},
    Entry{"battery.75percent", "battery-medium", false},
    Entry{"gearshape.fill", "settings", false},
    Entry{"apple.logo", "monitor-cog", false},
    Entry{"terminal.fill", "square-terminal", false},
    Entry{"terminal", "terminal", false},
    Entry{"lightbulb.fill", "lightbulb", false},
    Entry{"exclamationmark.triangle.fill", "triangle-alert", false},
    Entry{"exclamationmark.octagon.fill", "octagon-alert", false},
    Entry{"clock", "clock", false},
    Entry{"chevron.right", "chevron-right", false},
    Entry{"fan", "fan", false},
    Entry{"checkmark", "check", false},
    Entry{"square.and.arrow.up", "share", false},
    Entry{"computermouse", "mouse", false},
    Entry{"keyboard", "keyboard", false},
    Entry{"rectangle.and.hand.point.up.left", "touchpad", false},
    Entry{"airpodspro", "headphones", false},
    Entry{"hammer.fill", "hammer", false},
    Entry{"iphone", "smartphone", false},
    Entry{"archivebox.fill", "archive", false},
    Entry{"rectangle.stack.fill", "layers-2", false},
    Entry{"shippingbox.fill", "package", false},
    Entry{"mug.fill", "coffee", false},
    Entry{"cube.box.fill", "box", false},
    Entry{"server.rack", "server", false},
    Entry{"tray.full.fill", "inbox", false},
    Entry{"trash.fill", "trash-2", false},
    Entry{"arrow.down.circle.fill", "circle-arrow-down", false},
    Entry{"arrow.clockwise", "rotate-cw", false},
    Entry{"checkmark.circle.fill", "circle-check", false},
    Entry{"minus.circle.fill", "circle-minus", false},
    Entry{"circle", "circle", false},
    Entry{"magnifyingglass", "search", false},
    Entry{"folder.fill", "folder", false},
    Entry{"moon.zzz.fill", "moon", false},
    Entry{"ellipsis.circle", "circle-ellipsis", false},
};

// Drawn, after a debug message, for any name the table lacks.
constexpr const char* unknownFile = "circle-help";

// "cpu" becomes ":/icons/lucide/cpu.svg".
QString resourcePath(const char* file)
{
    return QStringLiteral(":/icons/lucide/%1.svg").arg(QLatin1String(file));
}

// Raw file bytes by resource path; read once, on the GUI thread only.
const QByteArray& fileBytes(const QString& path)
{
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        QFile file(path);
        QByteArray bytes;
        // A file that fails to open is cached as empty bytes, so it is not retried; its renderer
        // is then invalid and the rendered image stays transparent.
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        it = cache.insert(path, bytes);
    }
    return it.value();
}

} // namespace

std::optional<SymbolFile> symbolFile(QStringView name)
{
    // Linear scan with exact comparison; the first row with the name wins.
    for (const Entry& entry : entries) {
        if (name == QLatin1String(entry.name)) return SymbolFile{resourcePath(entry.file), entry.filled};
    }
    return std::nullopt;
}

QList<QString> knownNames()
{
    QList<QString> names;
    names.reserve(qsizetype(entries.size()));
    // Names come out in table order.
    for (const Entry& entry : entries) names.append(QString::fromLatin1(entry.name));
    return names;
}

QByteArray tintedSvg(QStringView name, const QColor& color, qreal strokeWidth)
{
    std::optional<SymbolFile> file = symbolFile(name);
    if (!file) {
        qDebug() << "unknown symbol name" << name;
        file = SymbolFile{resourcePath(unknownFile), false};
    }
    QByteArray svg = fileBytes(file->file);
    // Only the colour's RGB goes into the file; paint() applies its alpha as painter opacity.
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    // Tinting is plain text replacement, so only attributes spelled exactly as "currentColor",
    // fill="none" or stroke-width="2" change.
    svg.replace("currentColor", rgb);
    if (file->filled) svg.replace("fill=\"none\"", "fill=\"" + rgb + "\"");
    // The width is written with two decimals, so 2.6 becomes "2.60".
    if (strokeWidth != defaultStrokeWidth)
        svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth, 'f', 2) + '"');
    return svg;
}

qreal strokeWidthFor(int pixels)
{
    if (pixels <= 0) return defaultStrokeWidth;
    // The icons are drawn on a 24-unit grid; keep every line at least this many device pixels wide.
    constexpr qreal thinnestLine = 1.3;
    // At 8 pixels the formula gives 1.3 * 24 / 8 = 3.9, which is capped at 3. At large sizes it
    // falls below defaultStrokeWidth, and that value is used instead.
    return std::max(defaultStrokeWidth, std::min(3.0, thinnestLine * 24 / pixels));
}

namespace {

struct RenderKey {
    QString name;
    // Holds RGB only, because rendered masks the alpha; colours that differ only in alpha share
    // one image.
    QRgb rgb;
    int pixels;
    bool operator==(const RenderKey&) const = default;
};

size_t qHash(const RenderKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.name, key.rgb, key.pixels);
}

struct RenderCache {
    QMutex mutex;
    QHash<RenderKey, QImage> images;
    // Counts images actually drawn, that is, cache misses.
    qint64 renders = 0;
};

RenderCache& renderCache()
{
    static RenderCache cache;
    return cache;
}

// Sizes and colours in use are few; the cap only guards against a caller that animates them.
constexpr qsizetype renderCacheLimit = 2048;

// A device transform that only scales evenly and translates, so a symbol can land on whole pixels.
std::optional<qreal> evenScale(const QTransform& transform)
{
    // A type above TxScale rotates, shears or projects. A non-positive m11 mirrors or collapses
    // the image, and unequal m11 and m22 scale unevenly.
    if (transform.type() > QTransform::TxScale) return std::nullopt;
    if (!(transform.m11() > 0) || !qFuzzyCompare(transform.m11(), transform.m22())) return std::nullopt;
    return transform.m11();
}

// The nearest whole pixel, halves up, with a margin for rounding errors: a symbol drawn into a
// cached image at another origin lands on the same pixels as one drawn straight to the window.
qreal wholePixel(qreal position)
{
    // 3.5 gives 4, and 3.4999999 also gives 4 because of the margin.
    return std::floor(position + 0.5 + 1e-6);
}

} // namespace

QImage rendered(QStringView name, const QColor& color, int pixels)
{
    // Zero or negative sizes render one pixel, and sizes above 1024 render 1024.
    pixels = std::clamp(pixels, 1, 1024);
    RenderKey key{name.toString(), color.rgb() & RGB_MASK, pixels};
    RenderCache& cache = renderCache();
    {
        // The lock is released before rendering, so two threads missing the same key both render.
        // Both insert, and the counter counts both.
        const QMutexLocker lock(&cache.mutex);
        if (const auto it = cache.images.constFind(key); it != cache.images.cend()) return *it;
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(tintedSvg(name, color, strokeWidthFor(pixels)));
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    const QMutexLocker lock(&cache.mutex);
    // Reaching the cap empties the whole cache rather than evicting single entries.
    if (cache.images.size() >= renderCacheLimit) cache.images.clear();
    ++cache.renders;
    cache.images.insert(key, image);
    return image;
}

qint64 renderCount()
{
    RenderCache& cache = renderCache();
    const QMutexLocker lock(&cache.mutex);
    return cache.renders;
}

void paint(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color)
{
    // The symbol is the largest square centred in `rect`. A zero, negative or NaN side draws
    // nothing.
    const qreal side = qMin(rect.width(), rect.height());
    if (!(side > 0)) return;
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const QTransform device = painter.deviceTransform();
    painter.save();
    // The image is built from the RGB alone, so the alpha is applied here and multiplies any
    // opacity already set.
    painter.setOpacity(painter.opacity() * color.alphaF());
    if (const auto scale = evenScale(device)) {
        // Drawn pixel for pixel: the symbol's square snapped to whole device pixels.
        const QRectF onDevice = device.mapRect(square);
        // A square mapped to 24.4 device pixels wide, centred at x 100.3, renders 24 pixels, and
        // its left edge lands at wholePixel(88.3) = 88.
        const int pixels = std::max(1, int(std::lround(onDevice.width())));
        const QPointF corner(wholePixel(onDevice.center().x() - pixels / 2.0),
                             wholePixel(onDevice.center().y() - pixels / 2.0));
        // The snapped device square is mapped back into painter units, so the image is drawn one
        // device pixel per image pixel.
        const QRectF target = device.inverted().mapRect(QRectF(corner, QSizeF(pixels, pixels)));
        painter.drawImage(target, rendered(name, color, pixels));
    } else {
        // Rotated or sheared (a spinning fan): render at the drawn size and let the painter turn it.
        const int pixels = std::max(1, int(std::lround(side * std::sqrt(std::abs(device.determinant())))));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(square, rendered(name, color, pixels));
    }
    painter.restore();
}

QPixmap pixmap(QStringView name, const QColor& color, qreal size, qreal devicePixelRatio)
{
    // A size of 16 at ratio 1.5 renders 24 pixels.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap result = QPixmap::fromImage(rendered(name, color, pixels));
    result.setDevicePixelRatio(devicePixelRatio);
    // An opaque colour returns the cached image as is. Otherwise that image is redrawn at the
    // colour's alpha into a fresh transparent pixmap of the same size and ratio.
    if (color.alpha() == 255) return result;
    QPixmap faded(result.size());
    faded.setDevicePixelRatio(devicePixelRatio);
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(color.alphaF());
    painter.drawPixmap(0, 0, result);
    return faded;
}

} // namespace orvalis::Symbols
