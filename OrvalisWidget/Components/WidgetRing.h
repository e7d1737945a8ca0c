#pragma once

#include <QRectF>

namespace orvalis {

class WidgetCanvas;

// The score gauge: a track, an arc from the top clockwise in the score's colour, and the score.
struct WidgetRing {
    int score = 0;
    qreal lineWidth = 9;
    bool tinted = false;
    qreal fontSize = 30;

    // Share of the circle the arc covers: a dot for 0 and below, the whole circle from 100 up.
    static qreal arcFraction(int score);

    // Paints the ring in the largest square centred in `frame`.
    void paint(WidgetCanvas& canvas, const QRectF& frame) const;
};

} // namespace orvalis
