#pragma once

#include <QString>

#include <functional>

namespace orvalis {

class AppModel;
class ComputerName;
class DesktopSettings;
class FileManager;
class StorageScanner;
class AppVolumeController;
class AIUsageStore;

// The published state the pages read: the app model and, beside it, one model object per tool
// subsystem. Pages take this bundle, so a new subsystem adds a member here rather than growing
// AppModel. Tool models are pointers so a bundle made for one page (tests, the gallery) can
// leave out the others.
struct Models {
    AppModel& app;
    // The storage cleaner.
    StorageScanner* storage = nullptr;

    // The desktop's facilities some pages hand the user to, chosen by the composition root.
    // Absent ones hide what would use them.
    DesktopSettings* desktopSettings = nullptr;
    FileManager* fileManager = nullptr;
    const ComputerName* computerName = nullptr;
    // Per-app volume; null where a program has no sound page (tests of other pages).
    AppVolumeController* volume = nullptr;
    // The coding assistants' token usage; null where a program has no AI Usage page.
    AIUsageStore* aiUsage = nullptr;
    // The processor's name, read once from this machine.
    std::function<QString()> chipName = nullptr;
};

} // namespace orvalis
