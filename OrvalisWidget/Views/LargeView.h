#pragma once

#include "Shared/Widget/WidgetSnapshot.h"

#include <QRectF>

namespace orvalis {

class WidgetCanvas;

// The large widget: a header with the score, what to fix, the metric tiles in a row and the
// apps that use the most memory. The file is outside input, so each list shows what fits.
struct LargeView {
    const WidgetSnapshot& snapshot;
    bool tinted = false;
    bool stale = false;

    // How many of each list fit in `rect`.
    struct Counts {
        qsizetype fixes = 0;
        qsizetype tiles = 0;
        qsizetype apps = 0;
    };
    Counts counts(const QRectF& rect) const;

    void paint(WidgetCanvas& canvas, const QRectF& rect) const;

private:
    qreal paintHeader(WidgetCanvas& canvas, const QRectF& rect) const;
    qreal paintFixes(WidgetCanvas& canvas, const QRectF& rect, qsizetype count) const;
    void paintTiles(WidgetCanvas& canvas, const QRectF& rect, qsizetype count) const;
    void paintApps(WidgetCanvas& canvas, const QRectF& rect, qsizetype count) const;
};

} // namespace orvalis
