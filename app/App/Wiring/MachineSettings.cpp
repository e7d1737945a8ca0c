#include "app/App/Wiring/MachineParts.h"

#include "app/App/Shell/OrvalisApp.h"
#include "app/Core/CommandLine/CommandLineTool.h"
#include "app/Core/History/HistoryStore.h"
#include "app/Core/PrivilegedHelper/PrivilegedHelper.h"
#include "platform/Settings.h"

namespace orvalis {

SettingsEnvironment machineSettingsEnvironment()
{
    SettingsEnvironment env;
    env.menuBarStyle = [] { return storedMenuBarStyle(); };
    env.setMenuBarStyle = [](MenuBarStyle style) {
        Settings::shared().setString(menuBarStyleKey, rawValue(style));
        if (OrvalisApp* app = OrvalisApp::current()) app->restyleMenuBar();
    };
    env.loginItem = &LoginItem::system();
    // No updates switch: the distribution's packages update the app (the updater keeps the
    // stored choice).
    env.historyPath = HistoryStore::url();
    env.helper.status = [] { return HelperServiceRegistry::system().status(); };
    env.helper.enable = [] { return PrivilegedHelper::shared().registerHelper(); };
    env.helper.disable = [] { return PrivilegedHelper::shared().unregisterHelper(); };
    env.helper.statusChanged = [] { PrivilegedHelper::shared().statusChanged(); };
    env.helper.trusted = PrivilegedHelper::isDeveloperIDSigned();
    env.installTool = [] { return CommandLineTool::install(); };
    env.claudeCommand = CommandLineTool::claudeCommand();
    env.mcpEntry = CommandLineTool::mcpEntry();
    return env;
}

} // namespace orvalis
