/*
 * Builds what the Settings window reads and changes from callbacks over the shared settings store
 * and this machine's services. Most callbacks look their service up only when they run.
 */
#include "app/App/Wiring/MachineParts.h"

#include "app/App/Shell/OrvalisApp.h"
#include "app/Core/CommandLine/CommandLineTool.h"
#include "app/Core/History/HistoryStore.h"
#include "app/Core/PrivilegedHelper/PrivilegedHelper.h"
#include "platform/HelperServiceRegistry.h"
#include "platform/runtime/Settings.h"

namespace orvalis {

SettingsEnvironment machineSettingsEnvironment()
{
    SettingsEnvironment env;
    env.menuBarStyle = [] { return storedMenuBarStyle(Settings::shared()); };
    // Stores the style's raw value, then restyles the tray at once if an app object exists;
    // without one only the stored value changes.
    env.setMenuBarStyle = [](MenuBarStyle style) {
        Settings::shared().setString(menuBarStyleKey, rawValue(style));
        if (OrvalisApp* app = OrvalisApp::current()) app->restyleMenuBar();
    };
    env.loginItem = &machineLoginItem();
    // No updates switch: the distribution's packages update the app (the updater keeps the
    // stored choice).
    env.historyPath = HistoryStore::url();
    env.runUserInitiated = runInBackground;
    env.helper.status = [] { return machineHelperRegistry().status(); };
    env.helper.enable = [] { return machinePrivilegedHelper().registerHelper(); };
    env.helper.disable = [] { return machinePrivilegedHelper().unregisterHelper(); };
    env.helper.statusChanged = [] { machinePrivilegedHelper().statusChanged(); };
    // Unlike the callbacks, these fields are computed once, when the environment is built.
    env.helper.trusted = PrivilegedHelper::isDeveloperIDSigned();
    // The places are gathered at each install, and commands run through runMachineCommand.
    env.installTool = [] {
        const CommandLineTool::Places places{CommandLineTool::toolURL(), CommandLineTool::linkURL(),
                                             CommandLineTool::loginShell(), &runMachineCommand};
        return CommandLineTool::install(places, machineFileLinks());
    };
    env.claudeCommand = CommandLineTool::claudeCommand();
    env.mcpEntry = CommandLineTool::mcpEntry();
    return env;
}

} // namespace orvalis
