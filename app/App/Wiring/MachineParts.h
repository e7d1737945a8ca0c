#pragma once

#include "app/Core/Startup/StartupEnvironment.h"
#include "app/Core/Storage/StorageEnvironment.h"
#include "app/Model/AppModel.h"
#include "app/Model/Models.h"
#include "app/Model/SamplerParts.h"
#include "app/UI/Settings/SettingsEnvironment.h"
#include "platform/MachineSources.h"
#include "platform/runtime/Clock.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace orvalis {

class AIUsageStore;
class AppVolumeController;
class CommandRunner;
class DesktopSettings;
class FileLinks;
class HelperServiceRegistry;
class LoginItem;
class MachineNames;
class NotificationCenter;
class PeripheralSources;
class PrivilegedHelper;
class ProcessControl;
class WidgetCenter;

// The composition root: the one place that chooses this machine's parts (the Linux readers
// and actions) and hands them to the models. Views and the core never pick a backend.

// This machine's services, each made on first use and kept for the process.
MachineSources machineSources();
// The processor's and network interfaces' names, read once per process; safe from any thread.
MachineNames& machineNames();
PeripheralSources& machinePeripheralSources();
CommandRunner& machineCommandRunner();
// machineCommandRunner().run, in the shape the scanners take.
QString runMachineCommand(const QString& path, const QStringList& arguments, double timeoutSeconds);
FileLinks& machineFileLinks();
ProcessControl& machineProcessControl();
NotificationCenter& machineNotifications();
WidgetCenter& machineWidgetCenter();
LoginItem& machineLoginItem();
DesktopSettings& machineDesktopSettings();
HelperServiceRegistry& machineHelperRegistry();
// Over the service manager and the installed helper's socket.
PrivilegedHelper& machinePrivilegedHelper();

// The readers one sampling pass calls on this machine.
SamplerParts machineSamplerParts(const Clock& clock = Clock::system());

// Fills what the caller left empty with this machine's own parts: the sampler parts, process
// control, thermal state, the widget publisher and the startup-item and dev-server actions.
AppModel::Environment machineEnvironment(AppModel::Environment partial = {});

// The startup folders of this machine with the Linux sources, the command runner and $PATH.
StartupEnvironment machineStartupEnvironment();

// Lets the views show the icons this machine's apps name for themselves (IconCache's provider).
void useMachineAppIcons();

// Runs `work` on the app's own background threads: work a user's action starts (a startup
// scan, an install, the helper switch) and the start-up's chores. Never Qt's global pool,
// which the painter waits on in the middle of a repaint.
void runInBackground(std::function<void()> work);

// Makes orvalis:// page links start this binary (or reach it, once running), in the background.
void registerPageLinkHandler();

// What the Settings window reads and changes on this machine: the stored menu-bar style (the
// tray restyles at once), the autostart entry, the updater, the helper and the command-line tool.
SettingsEnvironment machineSettingsEnvironment();

// The models of the process, created (and the sampling loop started) on first use, on the main
// thread. They are owned by the application object, so the loop stops before the process tears
// down the services a pass uses.
AppModel& sharedAppModel();
// The coding assistants' usage over this user's ~/.claude and ~/.codex logs; idle until the app
// model starts its timer.
AIUsageStore& sharedAIUsageStore();
// The storage cleaner's view of this user's folders, file tree, Trash and command runner.
StorageEnvironment machineStorageEnvironment();
StorageScanner& sharedStorageScanner();
// Per-app volume: idle until the Sound page first starts it.
AppVolumeController& sharedVolumeController();
Models& sharedModels();

} // namespace orvalis
