/*
 * Creates the process-wide models and the environment they run with. machineEnvironment fills each
 * field the caller left empty with a machine default, so a caller can supply only some parts. Each
 * shared* function builds its object once, in a function-local static, and gives it the
 * QCoreApplication instance as its Qt parent. sharedModels gathers these objects into one Models
 * value. sharedAppModel asks for sharedAIUsageStore first, so the store exists before the app
 * model that refers to it.
 */
#include "app/App/Wiring/MachineParts.h"

#include "app/App/WidgetPublisher/WidgetPublisher.h"
#include "app/Audio/AudioEngine.h"
#include "app/Core/AIUsage/AIUsageScanner.h"
#include "app/Core/DevServers/DevServerScanner.h"
#include "app/Core/Machine/MachineNames.h"
#include "app/Core/Startup/StartupScanner.h"
#include "app/Core/Storage/StorageScan.h"
#include "app/Model/AIUsageStore.h"
#include "app/Model/AppVolumeController.h"
#include "app/Model/StorageScanner.h"
#include "app/UI/Kit/RevealPath.h"
#include "platform/Notifications.h"
#include "platform/ProcessControl.h"
#include "platform/WidgetCenter.h"
#include "platform/linux/audio/PulseAudioHal.h"
#include "platform/linux/desktop/LinuxComputerName.h"
#include "platform/linux/filemanager/LinuxFileManager.h"
#include "platform/linux/process/DesktopEntries.h"
#include "platform/linux/process/LinuxProcessSource.h"
#include "platform/linux/storage/LinuxFileTree.h"
#include "platform/linux/storage/LinuxTrashCan.h"
#include "platform/linux/storage/LinuxUserFolders.h"
#include "platform/linux/sysfs/LinuxThermalState.h"
#include "platform/runtime/Settings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <QFile>

#include <memory>
#include <thread>

namespace orvalis {

AppModel::Environment machineEnvironment(AppModel::Environment env)
{
    if (!env.settings) env.settings = &Settings::shared();
    if (!env.clock) env.clock = &Clock::system();
    if (!env.mainExecutor) env.mainExecutor = &MainExecutor::application();
    // The clock is captured after the default above is applied, so the parts use the caller's
    // clock or the system clock. New sampler parts are made each time this callback runs.
    if (!env.samplerParts) env.samplerParts = [clock = env.clock] { return machineSamplerParts(*clock); };
    if (!env.processControl) env.processControl = &machineProcessControl();
    if (!env.runUserInitiated) env.runUserInitiated = runInBackground;
    if (!env.thermal) {
        // A single static thermal reader serves every environment this function fills.
        static const LinuxThermalState thermal;
        env.thermal = &thermal;
    }
    if (!env.publishWidgets) {
        // Each call that fills this field makes its own WidgetPublisher; the shared pointer in the
        // lambda keeps it alive as long as the callback.
        auto widgets = std::make_shared<WidgetPublisher>(machineWidgetCenter(), *env.mainExecutor);
        env.publishWidgets = [widgets](const HealthReport& report, const SystemSnapshot& snapshot,
                                       HistoryStore& history) { widgets->publish(report, snapshot, history); };
    }
    if (!env.stopDevServer)
        env.stopDevServer = [](const DevServer& server) { return DevServerScanner::stop(server, machineProcessControl()); };
    // Each scan or removal builds a fresh startup environment, which reuses the same static
    // startup sources.
    if (!env.scanStartupItems) env.scanStartupItems = [] { return StartupScanner::scan(machineStartupEnvironment()); };
    if (!env.removeStartupItem)
        env.removeStartupItem = [](const StartupItem& item) { StartupScanner::remove(item, machineStartupEnvironment()); };
    if (!env.revealInFileManager)
        env.revealInFileManager = [](const QString& path) { revealOrSay(&LinuxFileManager::system(), path); };
    return env;
}

AppModel& sharedAppModel()
{
    // The raw pointer is never deleted here; the application object deletes it as its Qt parent.
    static AppModel* model = [] {
        AppModel::Environment env;
        env.aiUsage = &sharedAIUsageStore();
        return new AppModel(machineEnvironment(std::move(env)), QCoreApplication::instance());
    }();
    return *model;
}

AIUsageStore& sharedAIUsageStore()
{
    static AIUsageStore* store = [] {
        AIUsageStore::Environment env;
        env.open = [] {
            auto scanner = std::make_shared<AIUsageScanner>(AIUsageScanner::defaultCacheURL(),
                                                            AIUsageScanner::defaultClaudeRoot(),
                                                            AIUsageScanner::defaultCodexRoot());
            return AIUsageStore::Reader{[scanner](Date now) { return scanner->refresh(now); },
                                        [scanner](int days, Date now) { return scanner->summary(days, now); }};
        };
        env.settings = &Settings::shared();
        env.notifications = &machineNotifications();
        return new AIUsageStore(std::move(env), QCoreApplication::instance());
    }();
    return *store;
}

StorageEnvironment machineStorageEnvironment()
{
    // files and trash are statics, but folders is read at every call, so the trash keeps the
    // folders of the first call while places follow the current ones.
    static const LinuxFileTree files;
    const UserFolders folders = LinuxUserFolders::current();
    static LinuxTrashCan trash(folders.dataHome + "/Trash", folders.userId);
    StorageEnvironment environment;
    environment.places = StoragePlaces::linuxLayout(folders);
    environment.files = &files;
    environment.trash = &trash;
    environment.run = &runMachineCommand;
    environment.clock = &Clock::system();
    environment.userId = folders.userId;
    environment.dockerHost = qEnvironmentVariable("DOCKER_HOST");
    return environment;
}

StorageScanner& sharedStorageScanner()
{
    static StorageScanner* scanner = [] {
        const StorageEnvironment environment = machineStorageEnvironment();
        StorageScanner::Environment parts;
        parts.places = environment.places;
        // The environment is captured by value, so every measure and perform uses the folders read
        // when the scanner was made.
        parts.measure = [environment](StorageKind kind, std::stop_token stop) {
            return StorageScan::scan(kind, environment, stop);
        };
        parts.perform = [environment](const StorageAction& action, const QList<StorageItem>& items,
                                      std::stop_token stop) { return StorageScan::perform(action, items, environment, stop); };
        parts.settings = &Settings::shared();
        return new StorageScanner(std::move(parts), QCoreApplication::instance());
    }();
    return *scanner;
}

AppVolumeController& sharedVolumeController()
{
    // Runs once, at first use: the restore starts on a detached thread only when the
    // stream-restore file exists.
    static AppVolumeController* controller = [] {
        // Volumes a crashed run left changed come back now, not only when the Sound page opens.
        if (QFile::exists(StreamRestoreFile(StreamRestoreFile::defaultDirectory()).path()))
            std::thread([] { PulseAudioHal::restoreAfterCrash(); }).detach();
        // The controller decides when to call this, and each call builds an engine with its own
        // PulseAudioHal and process source. ownPID lets the engine skip the app's own audio.
        auto makeEngine = [] {
            AudioEngine::Parts parts;
            parts.hal = std::make_shared<PulseAudioHal>();
            parts.processes = std::make_shared<LinuxProcessSource>(
                QStringLiteral("/"), std::make_shared<DesktopEntries>(DesktopEntries::forCurrentUser()));
            parts.ownPID = qint32(QCoreApplication::applicationPid());
            return std::make_unique<AudioEngine>(std::move(parts));
        };
        return new AppVolumeController(makeEngine, MainExecutor::application(), QCoreApplication::instance());
    }();
    return *controller;
}

Models& sharedModels()
{
    // A static, so the pointer Models keeps stays valid for the process.
    static const LinuxComputerName computerName;
    static Models models = [] {
        Models made{sharedAppModel()};
        made.storage = &sharedStorageScanner();
        made.desktopSettings = &machineDesktopSettings();
        made.fileManager = &LinuxFileManager::system();
        made.computerName = &computerName;
        made.chipName = [] { return machineNames().chipName(); };
        made.volume = &sharedVolumeController();
        made.aiUsage = &sharedAIUsageStore();
        return made;
    }();
    return models;
}

} // namespace orvalis
