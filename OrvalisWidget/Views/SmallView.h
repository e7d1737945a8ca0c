#pragma once

#include "Shared/Widget/WidgetSnapshot.h"

#include <QRectF>

namespace orvalis {

class WidgetCanvas;

// The small widget: the score ring, the label and the summary line.
struct SmallView {
    const WidgetSnapshot& snapshot;
    bool tinted = false;
    bool stale = false;

    void paint(WidgetCanvas& canvas, const QRectF& rect) const;
};

} // namespace orvalis
