#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace orvalis::PopoverPlacement {

// Room left between the tray icon (or the pointer) and the popover.
inline constexpr int gap = 4;

// Where a popover of `size` goes: centred under the tray icon when the tray says where its icon
// is (above it when a bottom panel leaves no room below), else next to the pointer; always
// pushed inside the screen's available area.
QPoint origin(const QRect& anchor, const QSize& size, const QRect& available, const QPoint& cursor);

// Wayland gives clients no say over where a window goes, so the popover is a small tool window
// there rather than a frameless panel that would land anywhere.
bool canPlaceWindows();

} // namespace orvalis::PopoverPlacement
