/*
 * Computes a popover's top-left corner from the tray icon's rectangle or the pointer, clamped into
 * the screen's free area, and reports whether the platform lets the app place windows.
 */
#include "app/UI/Popover/PopoverPlacement.h"

#include <QGuiApplication>

#include <algorithm>

namespace orvalis::PopoverPlacement {

QPoint origin(const QRect& anchor, const QSize& size, const QRect& available, const QPoint& cursor)
{
    const QRect around = anchor.isValid() && !anchor.isEmpty() ? anchor : QRect(cursor, QSize(1, 1));
    int x = around.x() + around.width() / 2 - size.width() / 2;
    int y = around.bottom() + 1 + gap;
    // Example: a 30-pixel icon at y 1050 on a 1080-pixel area with a 500-pixel panel gives y 1084,
    // too low, so it becomes 1050 − 4 − 500 = 546.
    if (y + size.height() > available.bottom() + 1) y = around.top() - gap - size.height();
    // A popover larger than the screen keeps its top-left corner on screen.
    x = std::max(std::min(x, available.right() + 1 - size.width()), available.left());
    y = std::max(std::min(y, available.bottom() + 1 - size.height()), available.top());
    return {x, y};
}

bool canPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace orvalis::PopoverPlacement
