#include "app/UI/Kit/PaintCache.h"

#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <optional>

namespace orvalis::PaintCache {
namespace {

// The caller's key with the size, the place within a device pixel and the scale.
struct ImageKey {
    QString key;
    qreal width;
    qreal height;
    int offsetX;
    int offsetY;
    qreal scale;
    bool operator==(const ImageKey&) const = default;
};

size_t qHash(const ImageKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.key, key.width, key.height, key.offsetX, key.offsetY, key.scale);
}

struct Cache {
    QHash<ImageKey, QImage> images;
    qint64 bytes = 0;
    qint64 renders = 0;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

// Sizes, colours and scales in use are few; the cap only guards against a caller that animates
// them.
constexpr qint64 byteLimit = 64 * 1024 * 1024;

// The scale of a transform that only scales evenly and translates; none for anything else.
std::optional<qreal> evenScale(const QTransform& transform)
{
    if (transform.type() > QTransform::TxScale) return std::nullopt;
    if (!(transform.m11() > 0) || !qFuzzyCompare(transform.m11(), transform.m22())) return std::nullopt;
    return transform.m11();
}

// Offsets within a device pixel, in 1/64 px steps: finer than the rasteriser resolves.
int sixtyFourths(qreal fraction)
{
    return int(std::lround(fraction * 64));
}

// A key asked for by name, colour and detail.
struct NamedKey {
    const char* name;
    QRgb color;
    qint64 detail;
    bool operator==(const NamedKey&) const = default;
};

size_t qHash(const NamedKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, quintptr(key.name), key.color, key.detail);
}

} // namespace

namespace {

// Where a picture of a rect lands on the painter's device: its first device pixel, its size in
// device pixels, and the key naming it there.
struct Placement {
    QTransform device;
    qreal scale;
    QPointF origin;
    QSize pixels;
    ImageKey key;
};

// None where the drawing is to be painted directly: under a rotating or shearing transform, for
// an empty rect or one too large for a picture.
std::optional<Placement> placementFor(const QPainter& painter, const QRectF& rect, const QString& key)
{
    const QTransform device = painter.deviceTransform();
    const std::optional<qreal> scale = evenScale(device);
    const QRectF onDevice = device.mapRect(rect);
    if (!scale || !(rect.width() > 0) || !(rect.height() > 0) || !std::isfinite(onDevice.width() + onDevice.height())
        || onDevice.width() > 4096 || onDevice.height() > 4096)
        return std::nullopt;
    const QPointF origin(std::floor(onDevice.left()), std::floor(onDevice.top()));
    const QPointF offset = onDevice.topLeft() - origin;
    const QSize pixels(int(std::ceil(offset.x() + onDevice.width())), int(std::ceil(offset.y() + onDevice.height())));
    return Placement{device, *scale, origin, pixels,
                     ImageKey{key, rect.width(), rect.height(), sixtyFourths(offset.x()), sixtyFourths(offset.y()), *scale}};
}

// Whether every pixel of the premultiplied `image` is fully opaque.
bool opaque(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb all = 0xff000000;
        for (int x = 0; x < width; ++x) all &= row[x];
        if (qAlpha(all) != 255) return false;
    }
    return true;
}

QImage rasterise(const QPainter& painter, const Placement& place, const QRectF& rect,
                 const std::function<void(QPainter&, const QRectF&)>& draw)
{
    QImage image(place.pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter imagePainter(&image);
    imagePainter.setRenderHints(painter.renderHints());
    // The same mapping as the painter's, moved so the rect's first device pixel is the image's:
    // the rasteriser then lands every edge on the same pixels.
    imagePainter.setTransform(QTransform(place.scale, 0, 0, place.scale, place.device.dx() - place.origin.x(),
                                         place.device.dy() - place.origin.y()));
    draw(imagePainter, rect);
    imagePainter.end();
    // A picture that covers all its pixels is drawn as a copy rather than blended pixel by pixel;
    // an opaque pixel blends to itself, so what lands is the same.
    if (opaque(image)) image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

// Draws the pixels of `image` within `shown` (in device pixels relative to the image), where
// `place` puts the image.
void drawPicture(QPainter& painter, const Placement& place, const QImage& image, const QRect& shown)
{
    const QRectF source(shown);
    const QRect onDevice = shown.translated(place.origin.toPoint());
    // Under a painter that only moves by whole pixels, the part lands on its device pixels
    // moved back by that much; otherwise mapped back through the painter's transform.
    const QTransform& device = place.device;
    const bool wholeMove = device.type() <= QTransform::TxTranslate && device.dx() == std::trunc(device.dx())
                           && device.dy() == std::trunc(device.dy());
    const QRectF target = wholeMove ? QRectF(onDevice.translated(-int(device.dx()), -int(device.dy())))
                                    : device.inverted().mapRect(QRectF(onDevice));
    // Most repaints are one rectangle: drawn straight away.
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && engine->systemClip().rectCount() <= 1) {
        painter.drawImage(target, image, source);
        return;
    }
    drawPerRepaintRect(painter, target, [&] { painter.drawImage(target, image, source); });
}

void drawPicture(QPainter& painter, const Placement& place, const QImage& image)
{
    drawPicture(painter, place, image, image.rect());
}

// The device pixels of `part`, whose edges lie on whole device pixels: rounding keeps a
// mapping's last bits off them.
QRect partPixels(const QPainter& painter, const QRectF& part)
{
    const QRectF mapped = painter.deviceTransform().mapRect(part);
    return QRect(QPoint(qRound(mapped.left()), qRound(mapped.top())),
                 QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
}

// The cached picture for `place`, rasterised on first use.
const QImage& pictureFor(const QPainter& painter, const Placement& place, const QRectF& rect,
                         const std::function<void(QPainter&, const QRectF&)>& draw)
{
    Cache& store = cache();
    auto it = store.images.constFind(place.key);
    if (it == store.images.cend()) {
        QImage image = rasterise(painter, place, rect, draw);
        const qint64 size = image.sizeInBytes();
        if (store.bytes + size > byteLimit) {
            store.images.clear();
            store.bytes = 0;
        }
        store.bytes += size;
        ++store.renders;
        it = store.images.insert(place.key, std::move(image));
    }
    return *it;
}

} // namespace

void paint(QPainter& painter, const QRectF& rect, const QString& key,
           const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const std::optional<Placement> place = placementFor(painter, rect, key);
    if (!place) {
        draw(painter, rect);
        return;
    }
    drawPicture(painter, *place, pictureFor(painter, *place, rect, draw));
}

void paintPart(QPainter& painter, const QRectF& rect, const QString& key,
               const std::function<void(QPainter&, const QRectF&)>& draw, const QRectF& part)
{
    const std::optional<Placement> place = placementFor(painter, rect, key);
    if (!place) {
        painter.save();
        painter.setClipRect(part, Qt::IntersectClip);
        draw(painter, rect);
        painter.restore();
        return;
    }
    const QImage& image = pictureFor(painter, *place, rect, draw);
    const QRect shown = partPixels(painter, part).translated(-place->origin.toPoint()) & image.rect();
    if (!shown.isEmpty()) drawPicture(painter, *place, image, shown);
}

void KeptPicture::paint(QPainter& painter, const QRectF& rect, const QString& key,
                        const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const std::optional<Placement> place = placementFor(painter, rect, key);
    if (!place) {
        draw(painter, rect);
        return;
    }
    const ImageKey& now = place->key;
    const bool kept = !image_.isNull() && key_ == now.key && size_ == QSizeF(now.width, now.height)
                      && offset_ == QPoint(now.offsetX, now.offsetY) && scale_ == now.scale;
    if (!kept) {
        image_ = rasterise(painter, *place, rect, draw);
        key_ = now.key;
        size_ = QSizeF(now.width, now.height);
        offset_ = QPoint(now.offsetX, now.offsetY);
        scale_ = now.scale;
        ++renders_;
    }
    drawPicture(painter, *place, image_);
}

void drawPerRepaintRect(QPainter& painter, const QRectF& area, const std::function<void()>& draw)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QRegion repainted = engine ? engine->systemClip() : QRegion();
    const QTransform device = painter.deviceTransform();
    if (repainted.rectCount() <= 1 || painter.hasClipping() || device.type() > QTransform::TxScale) {
        draw();
        return;
    }
    // The region is in device pixels. A painter that moves by whole pixels takes each rectangle,
    // moved back, as its clip; any other gets it under a transform that maps the painter's
    // coordinates onto device pixels one to one, so it stays exact at any scale.
    const QPoint moved(int(device.dx()), int(device.dy()));
    const bool wholeMove = device.type() <= QTransform::TxTranslate && moved.x() == device.dx() && moved.y() == device.dy();
    const QTransform world = painter.worldTransform();
    const QTransform onDevicePixels = device.inverted() * world;
    const QRect touched = device.mapRect(area).toAlignedRect();
    for (const QRect& rect : repainted) {
        const QRect part = rect & touched;
        if (part.isEmpty()) continue;
        if (wholeMove) {
            painter.setClipRect(part.translated(-moved));
        } else {
            painter.setWorldTransform(onDevicePixels);
            painter.setClipRect(part);
            painter.setWorldTransform(world);
        }
        draw();
    }
    painter.setClipping(false);
}

const QString& colorKey(const char* name, QRgb color, qint64 detail)
{
    static QHash<NamedKey, QString> keys;
    const NamedKey key{name, color, detail};
    if (const auto found = keys.constFind(key); found != keys.cend()) return *found;
    // Names, themes and details in use are few; the cap only guards against a caller that
    // animates them.
    if (keys.size() >= 256) keys.clear();
    return *keys.insert(key, QStringLiteral("%1|%2|%3").arg(QLatin1StringView(name)).arg(color).arg(detail));
}

qint64 renderCount()
{
    return cache().renders;
}

void forgetPictures()
{
    Cache& store = cache();
    store.images.clear();
    store.bytes = 0;
}

} // namespace orvalis::PaintCache
