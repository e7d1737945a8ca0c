#pragma once

#include <functional>

namespace orvalis {

// Whether any of the app's windows is on screen: a top-level window that is visible and
// exposed. The tray popover is a top-level window too, so it counts.
bool anyWindowOnScreen();

using VisibilityProbe = std::function<bool()>;

} // namespace orvalis
