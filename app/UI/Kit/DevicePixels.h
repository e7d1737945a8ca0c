#pragma once

// How the kit's own rasterisers meet the painter: they draw in device pixels, so they serve
// only a painter that scales evenly, and hand their picture back at whole device pixels.

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <optional>

namespace orvalis::DevicePixels {

// The painter's scale from its coordinates to device pixels, when it only moves and scales
// evenly; none for a rotated, sheared, unevenly scaled or degenerate painter.
inline std::optional<qreal> evenScale(const QPainter& painter)
{
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    if (device.type() > QTransform::TxScale || !(scale > 0) || scale != device.m22()) return std::nullopt;
    return scale;
}

// Draws the `source` pixels of `picture` with their first on device pixel `at`, through a
// painter transform that is a plain move by whole device pixels: Qt's fastest route for a
// picture, a copy for an opaque one.
inline void drawAt(QPainter& painter, const QImage& picture, const QRect& source, QPoint at)
{
    painter.save();
    painter.resetTransform();
    const QTransform belowWorld = painter.deviceTransform();
    painter.setTransform(QTransform::fromTranslate(at.x(), at.y()) * belowWorld.inverted());
    painter.drawImage(QRectF(0, 0, source.width(), source.height()), picture, QRectF(source));
    painter.restore();
}

// Blends the top-left width × height of `picture` with its first pixel on device pixel
// (left, top).
inline void blendAt(QPainter& painter, const QImage& picture, int left, int top, int width, int height)
{
    drawAt(painter, picture, QRect(0, 0, width, height), QPoint(left, top));
}

} // namespace orvalis::DevicePixels
