#pragma once

#include <QFont>
#include <QImage>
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
// As `paint`, showing only the picture's pixels within `part` (in the painter's coordinates, on
// whole device pixels): the same pixels as `paint` clipped to `part`, without a clip to set up.
void paintPart(QPainter& painter, const QRectF& rect, const QString& key,
               const std::function<void(QPainter&, const QRectF&)>& draw, const QRectF& part);

// The key "<name>|<color>|<detail>", made once per name, colour and detail: for a drawing asked
// for on every paint, whose key would otherwise be built each time. `name` is a string literal.
const QString& colorKey(const char* name, QRgb color, qint64 detail = 0);

// One picture its owner keeps, drawn as `paint` draws: for a drawing whose key moves on as it
// animates, which would fill the shared cache with pictures never drawn again.
class KeptPicture {
public:
    void paint(QPainter& painter, const QRectF& rect, const QString& key,
               const std::function<void(QPainter&, const QRectF&)>& draw);
    // How many times it was rasterised (the other paints were blits).
    qint64 renderCount() const { return renders_; }

private:
    QString key_;
    QSizeF size_;
    QPoint offset_;
    qreal scale_ = 0;
    QImage image_;
    qint64 renders_ = 0;
};

// How many images the cache has rasterised so far (the rest were blits).
qint64 renderCount();
// Drops every image kept so far: each is rasterised again when it is next drawn.
void forgetPictures();

// Runs `draw` once for each rectangle of the painter's repaint region that `area` (in painter
// coordinates) touches, clipped to that rectangle. A widget repainting several rectangles at
// once is clipped to all of them together, and a picture or fill drawn through such a clip goes
// row by row (over about a hundred rows Qt hands the rows to worker threads); clipped to one
// rectangle it is a plain copy. Runs `draw` once as it is when the painter has its own clip or
// the region is a single rectangle. For painting that lands on the same pixels however it is
// clipped (no pixel may be drawn twice).
void drawPerRepaintRect(QPainter& painter, const QRectF& area, const std::function<void()>& draw);

// QFontMetricsF(font).elidedText(text, mode, width), remembered per text, font, mode and width.
QString elidedText(const QFont& font, const QString& text, Qt::TextElideMode mode, qreal width);
// QFontMetricsF(font).horizontalAdvance(text), remembered per text and font.
qreal horizontalAdvance(const QFont& font, const QString& text);

} // namespace orvalis::PaintCache
