#pragma once

namespace orvalis {

class AppModel;
class StorageScanner;

// The published state the pages read: the app model and, beside it, one model object per tool
// subsystem. Pages take this bundle, so a new subsystem adds a member here rather than growing
// AppModel. Tool models are pointers so a bundle made for one page (tests, the gallery) can
// leave out the others.
struct Models {
    AppModel& app;
    // The storage cleaner.
    StorageScanner* storage = nullptr;
};

} // namespace orvalis
