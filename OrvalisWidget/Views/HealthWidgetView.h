#pragma once

#include "OrvalisWidget/Provider/HealthEntry.h"
#include "OrvalisWidget/Views/WidgetFamily.h"

#include <QRectF>

namespace orvalis {

class WidgetCanvas;

// A whole widget for one timeline entry: its background, tinted by the score's colour (green
// without a snapshot), the content inside the margins, and a link to the overview page under
// every inner link.
struct HealthWidgetView {
    const HealthEntry& entry;
    WidgetFamily family = WidgetFamily::systemSmall;
    bool tinted = false;

    static constexpr qreal contentMargin = 16;
    static constexpr qreal cornerRadius = 20;

    // Paints the widget filling `rect` (the host gives it the family's size).
    void paint(WidgetCanvas& canvas, const QRectF& rect) const;
};

} // namespace orvalis
