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

// Blends the top-left width × height of `picture` with its first pixel on device pixel
// (left, top), through a painter transform that is a plain move by whole device pixels: Qt's
// fastest route for a picture.
inline void blendAt(QPainter& painter, const QImage& picture, int left, int top, int width, int height)
{
    painter.save();
    painter.resetTransform();
    const QTransform belowWorld = painter.deviceTransform();
    painter.setTransform(QTransform::fromTranslate(left, top) * belowWorld.inverted());
    const QRectF area(0, 0, width, height);
    painter.drawImage(area, picture, area);
    painter.restore();
}

} // namespace orvalis::DevicePixels
