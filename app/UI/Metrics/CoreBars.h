#pragma once

#include "app/UI/Metrics/MetricHeader.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QRect>

#include <optional>

class QPainter;
class QRegion;

namespace orvalis {

// The columns of the Cores card: a track per core and a bar from its foot up to the core's load.
struct CoreBarsLayout {
    qreal width = 0; // of all the columns together
    qsizetype count = 0;

    qreal columnWidth() const;
    qreal columnLeft(qsizetype index) const;
    // The pixels of a column (its bar and track), with whole pixels around its antialiased edges.
    QRect columnPixels(qsizetype index) const;
};

// The corner radius of a track and of a bar.
inline constexpr qreal coreBarRadius = 3;
// The room between two columns, and between the columns and their labels.
inline constexpr qreal coreBarSpacing = 4;

// Paints the tracks and the bars of `cores` where `exposed` reaches them. Given the opaque colour
// the card shows behind them, it paints the whole band of the columns (0, 0, width, column
// height) opaquely, that colour included, from kept pictures: each bar from a picture of its
// foot and one of its top per place within a device pixel, a full-height bar from one picture,
// a short or nearly full bar from one of its height, rather than filling its rounded shape on
// every repaint. Without that colour the tracks are blended over what is there.
void paintCoreBars(QPainter& painter, const CoreBarsLayout& layout, const QList<MetricHeader::CoreBar>& cores,
                   const QPalette& palette, const QRegion& exposed, const std::optional<QColor>& behind);

} // namespace orvalis
