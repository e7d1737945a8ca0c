#pragma once

#include "app/Core/Model/Metric.h"
#include "app/Core/Model/SidebarItem.h"

#include <QColor>
#include <QPalette>
#include <QStringView>

#include <optional>

namespace orvalis::Style {

// The named system colours every page, the share card and the widget draw with.
enum class NamedColor { red, orange, yellow, green, mint, teal, cyan, blue, indigo, purple, pink, brown, gray, white };

// "red", "blue", ... as the model names them; exact and case-sensitive.
std::optional<NamedColor> namedColorFrom(QStringView name);

// A dark palette is one whose window colour is darker than its text.
bool isDark(const QPalette& palette);

QColor color(NamedColor name, bool dark);
QColor color(NamedColor name, const QPalette& palette);
// Unknown names draw gray rather than nothing, so a typo stays visible but harmless.
QColor namedColor(QStringView name, const QPalette& palette);

QColor withOpacity(QColor color, qreal opacity);

// Semantic levels, derived from the palette so a dark Qt theme works.
QColor primaryText(const QPalette& palette);
QColor secondaryText(const QPalette& palette);
QColor tertiaryText(const QPalette& palette);
QColor separator(const QPalette& palette);
QColor accent(const QPalette& palette);
QColor systemBackground(const QPalette& palette);
QColor tertiaryFill(const QPalette& palette);
QColor quaternaryFill(const QPalette& palette);
QColor quinaryFill(const QPalette& palette);

// A page's colour, and a metric's: the colour of the page that charts it (cpu blue, memory
// purple, disk orange, network teal, gpu pink, energy green).
QColor sidebarColor(SidebarItem item, const QPalette& palette);
QColor metricColor(Metric metric, const QPalette& palette);

// A health score is green from 90, mint from 75, orange from 50 and red below.
NamedColor scoreColor(int score);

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
