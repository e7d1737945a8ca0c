#pragma once

#include "app/Core/Values/SidebarItem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvalis {

class Settings;

// Decides when the main window opens by itself: on the very first launch, whenever the app is
// started again while it runs, and for page links. Everything else starts as a tray item only.
class AppDelegate {
public:
    // "hasLaunched": absent means never; written true whenever the main window is shown.
    static inline const QString hasLaunchedKey = QStringLiteral("hasLaunched");

    using ShowWindow = std::function<void(std::optional<SidebarItem>)>;
    AppDelegate(Settings& settings, ShowWindow showWindow);

    void applicationDidFinishLaunching();
    // A second start, or the launcher entry clicked while running: always shows the window.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Page links ("orvalis://page/<item>"); the first matching one acts, the rest are ignored.
    void openUrls(const QStringList& links);

private:
    Settings& settings_;
    ShowWindow showWindow_;
};

} // namespace orvalis
