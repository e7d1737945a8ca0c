#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace orvalis::PaintCache {

// Draws what `draw` paints into `rect` from an image rasterised once per `key`, size, place
// within a device pixel and device scale: parts that look the same on every repaint (a card's
// rounded fill and border, a glyph) cost a blit instead of a path fill. The key must name
// everything else the drawing depends on (colours, symbol, radius). Under a rotating or
// shearing transform `draw` paints directly. For the GUI thread.
void paint(QPainter& painter, const QRectF& rect, const QString& key,
           const std::function<void(QPainter&, const QRectF&)>& draw);

// How many images the cache has rasterised so far (the rest were blits).
qint64 renderCount();

} // namespace orvalis::PaintCache
