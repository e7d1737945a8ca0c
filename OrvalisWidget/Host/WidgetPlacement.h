#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace orvalis {

// Where widgets go on the desktop: a new one in a free place, and one whose saved place no
// screen shows any more (a monitor unplugged, a resolution lowered) back onto a screen.
namespace WidgetPlacement {

// Space kept between widgets and from the screen's edge.
inline constexpr int margin = 24;
// A widget of which at least this much shows on some screen stays where the user put it.
inline constexpr int visibleEnough = 48;

// The first free place for a widget of `size`, beside or below those shown, in the top-right
// corner of the first screen that has room (screens: their available areas, primary first).
// Without room anywhere, a place stepped down from the first screen's corner.
QPoint freePosition(QSize size, const QList<QRect>& occupied, const QList<QRect>& screens);

// `position` when a screen shows enough of the widget there, else the nearest place wholly on
// the nearest screen.
QPoint onScreen(QPoint position, QSize size, const QList<QRect>& screens);

} // namespace WidgetPlacement
} // namespace orvalis
