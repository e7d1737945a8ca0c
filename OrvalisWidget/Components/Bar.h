#pragma once

#include <QColor>
#include <QRectF>

namespace orvalis {

class WidgetCanvas;

// A thin capsule filled to a fraction, for an app's share of memory.
struct Bar {
    double fraction = 0;
    QColor color;
    bool tinted = false;

    static constexpr qreal height = 3;

    // The fraction clamped to 0…1 (not a number counts as 0) of `width`, but never narrower
    // than the bar is high, so every app shows at least a dot.
    static qreal fillWidth(double fraction, qreal width);

    // Paints a bar `height` high, vertically centred in `frame`.
    void paint(WidgetCanvas& canvas, const QRectF& frame) const;
};

} // namespace orvalis
