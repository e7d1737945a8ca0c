#pragma once

#include <QString>

#include <functional>

namespace orvalis {

class AppModel;
class ComputerName;
class DesktopSettings;
class FileManager;

// The published state the pages read: the app model and, beside it, one model object per tool
// subsystem. Pages take this bundle, so a new subsystem adds a member here rather than growing
// AppModel.
struct Models {
    AppModel& app;

    // The desktop's facilities some pages hand the user to, chosen by the composition root.
    // Absent ones hide what would use them.
    DesktopSettings* desktopSettings = nullptr;
    FileManager* fileManager = nullptr;
    const ComputerName* computerName = nullptr;
    // The processor's name, read once from this machine.
    std::function<QString()> chipName = nullptr;
};

} // namespace orvalis
