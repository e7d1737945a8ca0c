#pragma once

namespace orvalis {

class AppModel;

// The published state the pages read: the app model and, beside it, one model object per tool
// subsystem. Pages take this bundle, so a new subsystem adds a member here rather than growing
// AppModel.
struct Models {
    AppModel& app;
};

} // namespace orvalis
