/*
 * Keeps one pixmap and redraws it through the caller's callback only when the size, ratio, colour
 * or count differs from the previous call.
 */
#include "app/UI/Metrics/CachedLayer.h"

#include <QPainter>

namespace orvalis {

const QPixmap& CachedLayer::get(QSize size, qreal ratio, QRgb colour, qsizetype count,
                                const std::function<void(QPainter&)>& paint)
{
    // A zero, negative or NaN ratio becomes 1, so the pixmap's size stays usable.
    if (!(ratio > 0)) ratio = 1;
    const Key key{size, ratio, colour, count};
    if (key == key_ && !pixmap_.isNull()) return pixmap_;
    key_ = key;
    pixmap_ = QPixmap(size * ratio);
    pixmap_.setDevicePixelRatio(ratio);
    pixmap_.fill(Qt::transparent);
    QPainter painter(&pixmap_);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return pixmap_;
}

} // namespace orvalis
