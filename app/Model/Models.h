#pragma once

namespace orvalis {

class AppModel;
class AppVolumeController;

// The published state the pages read: the app model and, beside it, one model object per tool
// subsystem. Pages take this bundle, so a new subsystem adds a member here rather than growing
// AppModel.
struct Models {
    AppModel& app;
    // Per-app volume; null where a program has no sound page (tests of other pages).
    AppVolumeController* volume = nullptr;
};

} // namespace orvalis
