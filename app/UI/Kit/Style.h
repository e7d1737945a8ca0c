#pragma once

#include "app/Core/Values/Metric.h"
#include "app/Core/Values/SidebarItem.h"
#include "app/UI/Kit/Palette.h"

#include <QColor>
#include <QPalette>
#include <QStringView>

#include <optional>

namespace orvalis::Style {

// Unknown names draw gray rather than nothing, so a typo stays visible but harmless.
QColor namedColor(QStringView name, const QPalette& palette);

// A page's colour, and a metric's: the colour of the page that charts it (cpu blue, memory
// purple, disk orange, network teal, gpu pink, energy green).
QColor sidebarColor(SidebarItem item, const QPalette& palette);
QColor metricColor(Metric metric, const QPalette& palette);

// Opacities that recur across the pages.
namespace Opacity {
inline constexpr qreal listMeter = 0.7;
inline constexpr qreal cachedSegment = 0.6;
inline constexpr qreal muted = 0.5;
inline constexpr qreal chartAreaTop = 0.32;
inline constexpr qreal sparklineAreaTop = 0.28;
inline constexpr qreal overviewTint = 0.22;
inline constexpr qreal widgetTint = 0.16;
inline constexpr qreal coreTrack = 0.12;
inline constexpr qreal ringArcStart = 0.55;
inline constexpr qreal ringShadow = 0.45;
inline constexpr qreal hoverRule = 0.40;
inline constexpr qreal cardBorder = 0.6;
} // namespace Opacity

// Spacing and sizes in device-independent pixels.
namespace Size {
inline constexpr qreal pagePadding = 20;
inline constexpr qreal sectionSpacing = 16;
inline constexpr qreal cardRadius = 16;
inline constexpr qreal cardPadding = 16;
inline constexpr qreal cardTitleSpacing = 12;
inline constexpr qreal cardBorderWidth = 0.5;
inline constexpr qreal tileRadius = 14;
inline constexpr qreal tilePadding = 14;
inline constexpr qreal tileSpacing = 3;
inline constexpr qreal tileRowSpacing = 10;
inline constexpr qreal segmentBarHeight = 12;
inline constexpr qreal segmentGap = 3;
inline constexpr qreal segmentLegendSpacing = 10;
inline constexpr qreal legendEntrySpacing = 18;
inline constexpr qreal legendDotSpacing = 6;
inline constexpr qreal legendDot = 8;
inline constexpr qreal chartHeight = 180;
inline constexpr qreal glyphRadiusRatio = 0.28;
inline constexpr qreal glyphSymbolRatio = 0.52;
inline constexpr qreal appIconSquareRatio = 0.84;
inline constexpr qreal appIconRadiusRatio = 0.22;
inline constexpr qreal appIconSymbolRatio = 0.5;
} // namespace Size

} // namespace orvalis::Style
