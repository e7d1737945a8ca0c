#include "app/App/Wiring/MachineParts.h"

#include "app/App/WidgetPublisher/WidgetPublisher.h"
#include "app/Audio/AudioEngine.h"
#include "app/Core/DevServers/DevServerScanner.h"
#include "app/Core/Startup/StartupScanner.h"
#include "app/Model/AppVolumeController.h"
#include "platform/ProcessControl.h"
#include "platform/Settings.h"
#include "platform/WidgetCenter.h"
#include "platform/linux/audio/PulseAudioHal.h"
#include "platform/linux/machine/LinuxThermalState.h"
#include "platform/linux/process/DesktopEntries.h"
#include "platform/linux/process/LinuxProcessSource.h"

#include <QCoreApplication>

#include <QFile>

#include <memory>
#include <thread>

namespace orvalis {

AppModel::Environment machineEnvironment(AppModel::Environment env)
{
    if (!env.clock) env.clock = &Clock::system();
    if (!env.mainExecutor) env.mainExecutor = &MainExecutor::application();
    if (!env.samplerParts) env.samplerParts = [clock = env.clock] { return machineSamplerParts(*clock); };
    if (!env.processControl) env.processControl = &ProcessControl::system();
    if (!env.thermal) {
        static const LinuxThermalState thermal;
        env.thermal = &thermal;
    }
    if (!env.publishWidgets) {
        auto widgets = std::make_shared<WidgetPublisher>(WidgetCenter::shared(), *env.mainExecutor);
        env.publishWidgets = [widgets](const HealthReport& report, const SystemSnapshot& snapshot,
                                       HistoryStore& history) { widgets->publish(report, snapshot, history); };
    }
    if (!env.stopDevServer) env.stopDevServer = [](const DevServer& server) { DevServerScanner::stop(server); };
    if (!env.scanStartupItems) env.scanStartupItems = [] { return StartupScanner::scan(); };
    if (!env.removeStartupItem) env.removeStartupItem = [](const StartupItem& item) { StartupScanner::remove(item); };
    return env;
}

AppModel& sharedAppModel()
{
    static AppModel* model = new AppModel(machineEnvironment(), QCoreApplication::instance());
    return *model;
}

AppVolumeController& sharedVolumeController()
{
    static AppVolumeController* controller = [] {
        // Volumes a crashed run left changed come back now, not only when the Sound page opens.
        if (QFile::exists(StreamRestoreFile(StreamRestoreFile::defaultDirectory()).path()))
            std::thread([] { PulseAudioHal::restoreAfterCrash(); }).detach();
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
    static Models models{sharedAppModel(), &sharedVolumeController()};
    return models;
}

} // namespace orvalis
