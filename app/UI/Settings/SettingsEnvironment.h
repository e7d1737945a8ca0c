#pragma once

#include "app/Model/MenuBarStyle.h"
#include "platform/HelperServiceRegistry.h"
#include "platform/LoginItem.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvalis {

// The privileged helper as the Settings window sees it.
struct HelperControls {
    std::function<HelperServiceStatus()> status;
    // The error text on failure. They may wait for the user to authorize, so they run off the
    // main thread.
    std::function<std::optional<QString>()> enable;
    std::function<std::optional<QString>()> disable;
    // Tells the helper client that the registration may have changed.
    std::function<void()> statusChanged;
    bool trusted = false;
};

// What the Settings window reads and changes; the composition root fills it with this
// machine's parts.
struct SettingsEnvironment {
    std::function<MenuBarStyle()> menuBarStyle;
    // Stores the style and restyles the tray at once.
    std::function<void(MenuBarStyle)> setMenuBarStyle;
    LoginItem* loginItem = nullptr;
    // Set only where the app updates itself; without it Settings shows no updates switch.
    std::function<bool()> automaticallyChecks;
    std::function<void(bool)> setAutomaticallyChecks;
    QString historyPath;
    HelperControls helper;
    // Links the command-line tool and returns the message to show; blocks.
    std::function<QString()> installTool;
    QString claudeCommand;
    QString mcpEntry;
    // Runs blocking work away from the main thread; the global thread pool when empty.
    std::function<void(std::function<void()>)> runUserInitiated;
    // Puts text on the clipboard; the system clipboard when empty.
    std::function<void(const QString&)> copy;
};

} // namespace orvalis
