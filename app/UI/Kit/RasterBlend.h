#pragma once

class QImage;
class QPainter;

namespace orvalis::RasterBlend {

// Blends the top-left width × height of the premultiplied `picture` over the painter's pixels
// with its first pixel on device pixel (left, top), straight into the image the painter paints
// on, as Qt's source-over blends it to the byte. Only where that is the whole story: a raster
// painter on a premultiplied or opaque 32-bit image, source-over at full opacity, clipped by no
// more than the rectangles it was begun with. Returns false, having drawn nothing, elsewhere.
bool intoPaintedImage(QPainter& painter, const QImage& picture, int left, int top, int width, int height);

} // namespace orvalis::RasterBlend
