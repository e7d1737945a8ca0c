/*
 * Computes desktop positions from plain rectangles and keeps no state. freePosition tries a few
 * candidate corners next to the occupied rectangles, screen by screen, and returns the first that
 * fits. onScreen pulls a saved position back when too little of the widget shows.
 */
#include "OrvalisWidget/Host/WidgetPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalis::WidgetPlacement {
namespace {

bool fits(const QRect& place, const QList<QRect>& occupied, const QRect& screen)
{
    // The place must lie inside the screen shrunk by the margin. No occupied rectangle may touch
    // the place grown by one less than the margin on each side.
    if (!screen.adjusted(margin, margin, -margin, -margin).contains(place)) return false;
    const QRect kept = place.adjusted(-margin + 1, -margin + 1, margin - 1, margin - 1);
    return std::none_of(occupied.cbegin(), occupied.cend(),
                        [&](const QRect& other) { return other.intersects(kept); });
}

double distance(const QRect& rect, const QPoint& point)
{
    // Per axis this is the gap to the nearer edge, or zero where the point lies within the
    // rectangle's span, so a point inside gives 0.
    const int dx = std::max({rect.left() - point.x(), 0, point.x() - rect.right()});
    const int dy = std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()});
    return std::hypot(dx, dy);
}

} // namespace

QPoint freePosition(QSize size, const QList<QRect>& occupied, const QList<QRect>& screens)
{
    const QList<QRect> areas = screens.isEmpty() ? QList<QRect>{QRect(0, 0, 1280, 800)} : screens;
    for (const QRect& screen : areas) {
        // The screen's top-right corner, and the places right beside and below each widget:
        // a free place, if there is one, touches one of those.
        QList<QPoint> candidates{{screen.right() + 1 - margin - size.width(), screen.top() + margin}};
        for (const QRect& other : occupied) {
            candidates.append({other.left() - margin - size.width(), other.top()});
            candidates.append({other.right() + 1 - size.width(), other.bottom() + 1 + margin});
            candidates.append({other.left(), other.bottom() + 1 + margin});
            candidates.append({other.left() - margin - size.width(), screen.top() + margin});
        }
        // Columns from the right, each filled from the top.
        std::sort(candidates.begin(), candidates.end(), [](const QPoint& a, const QPoint& b) {
            return a.x() != b.x() ? a.x() > b.x() : a.y() < b.y();
        });
        for (const QPoint& candidate : candidates) {
            if (fits(QRect(candidate, size), occupied, screen)) return candidate;
        }
    }
    const QRect first = areas.first();
    // For example, with 10 occupied the step is 24 × 2 = 48, so the place moves 48 left and 48
    // down from the corner. The count wraps every 8, and onScreen keeps the result on that screen.
    const int step = margin * int(occupied.size() % 8);
    return onScreen({first.right() + 1 - margin - size.width() - step, first.top() + margin + step}, size,
                    {first});
}

QPoint onScreen(QPoint position, QSize size, const QList<QRect>& screens)
{
    if (screens.isEmpty()) return position;
    const QRect widget(position, size);
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(widget);
        // For a widget smaller than 48 pixels, the threshold shrinks to the widget's own size.
        if (shown.width() >= std::min(visibleEnough, size.width()) &&
            shown.height() >= std::min(visibleEnough, size.height()))
            return position;
    }
    double nearest = std::numeric_limits<double>::infinity();
    QRect target = screens.first();
    for (const QRect& screen : screens) {
        if (const double d = distance(screen, widget.center()); d < nearest) {
            nearest = d;
            target = screen;
        }
    }
    const int x =
        std::clamp(position.x(), target.left(), std::max(target.left(), target.right() + 1 - size.width()));
    const int y =
        std::clamp(position.y(), target.top(), std::max(target.top(), target.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace orvalis::WidgetPlacement
