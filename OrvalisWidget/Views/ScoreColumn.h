#pragma once

#include "Shared/Widget/WidgetSnapshot.h"

#include <QFont>
#include <QRectF>

namespace orvalis {

class WidgetCanvas;

// The ring with the label and the summary line under it, centred: the small widget and the
// left column of the medium one.
struct ScoreColumn {
    const WidgetSnapshot& snapshot;
    bool tinted = false;
    bool stale = false;
    qreal ringSide = 84;
    qreal ringLineWidth = 9;
    qreal ringFontSize = 30;
    qreal spacing = 10;
    QFont labelFont{};
    qreal labelMinimumScale = 1;
    QFont summaryFont{};

    qreal height() const;
    // Centred vertically and horizontally in `rect`.
    void paint(WidgetCanvas& canvas, const QRectF& rect) const;
};

} // namespace orvalis
