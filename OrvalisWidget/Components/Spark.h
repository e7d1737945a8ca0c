#pragma once

#include <QColor>
#include <QList>
#include <QRectF>

#include <optional>

namespace orvalis {

class WidgetCanvas;

// A tile's sparkline: the points in order across the frame, a line over a fading area, scaled
// from 0 to a top; no axes.
struct Spark {
    const QList<double>& points;
    QColor color;
    std::optional<double> maxValue;
    bool tinted = false;

    // `maxValue` when it is a positive finite number, else 1.15 × the largest point but at
    // least 0.0001: a maximum from the file that would give an empty scale is not used.
    static double yTop(const QList<double>& points, std::optional<double> maxValue);

    // Nothing with fewer than two points.
    void paint(WidgetCanvas& canvas, const QRectF& frame) const;
};

} // namespace orvalis
