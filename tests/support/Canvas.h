#pragma once

#include <QImage>
#include <QSize>

namespace orvalis::test {

// A clear picture of `size` logical pixels at device pixel ratio `scale`, for painting tests.
inline QImage canvas(qreal scale, QSize size = {220, 60})
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// Every pixel of a picture, colour included.
inline bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

} // namespace orvalis::test
