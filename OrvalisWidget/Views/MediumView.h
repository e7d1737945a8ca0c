#pragma once

#include "OrvalisWidget/Components/MetricTile.h"
#include "Shared/Widget/WidgetSnapshot.h"

#include <QRectF>

#include <optional>

namespace orvalis {

class WidgetCanvas;

// The medium widget: the score column on the left, the first four tiles in a 2 × 2 grid.
struct MediumView {
    const WidgetSnapshot& snapshot;
    bool tinted = false;
    bool stale = false;

    static constexpr int gridTiles = 4;

    // The tile for grid cell `index`, or none when the snapshot has no tile there.
    std::optional<MetricTile> tile(qsizetype index) const;

    void paint(WidgetCanvas& canvas, const QRectF& rect) const;
};

} // namespace orvalis
