#pragma once

namespace orvalis {

// Whether the desktop blends translucent windows: without a compositing manager on X11 the
// transparent corners of a rounded window show as black squares. Wayland always composites;
// other platforms (offscreen) are taken as compositing.
bool compositingManagerRunning();

} // namespace orvalis
