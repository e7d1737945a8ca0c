#pragma once

#include <QPixmap>
#include <QRgb>
#include <QSize>

#include <functional>

class QPainter;

namespace orvalis {

// A picture that changes only with its size, the screen's pixel ratio, a colour and a count,
// drawn once and then copied: translucent rounded shapes cost far more to fill than to copy.
class CachedLayer {
public:
    // The layer for this key, drawn by `paint` (in logical pixels, antialiased) when the key
    // changed since the last call.
    const QPixmap& get(QSize size, qreal ratio, QRgb colour, qsizetype count,
                       const std::function<void(QPainter&)>& paint);

private:
    struct Key {
        QSize size;
        qreal ratio = 0;
        QRgb colour = 0;
        qsizetype count = 0;
        bool operator==(const Key&) const = default;
    };
    Key key_;
    QPixmap pixmap_;
};

} // namespace orvalis
