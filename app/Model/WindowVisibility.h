#pragma once

#include <functional>

namespace orvalis {

// Whether any of the app's windows is on screen: a top-level window that is visible and
// exposed and can be the main or key window. The tray popover (a tool window) counts; a popup
// menu or a tooltip does not.
bool anyWindowOnScreen();

using VisibilityProbe = std::function<bool()>;

} // namespace orvalis
