#include "app/App/Wiring/MachineParts.h"

#include "app/App/WidgetPublisher/WidgetPublisher.h"
#include "app/Core/DevServers/DevServerScanner.h"
#include "app/Core/Startup/StartupScanner.h"
#include "platform/ProcessControl.h"
#include "platform/Settings.h"
#include "platform/WidgetCenter.h"
#include "platform/linux/desktop/LinuxFileManager.h"
#include "platform/linux/machine/LinuxThermalState.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <memory>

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
    if (!env.revealInFileManager) {
        auto files = std::make_shared<LinuxFileManager>(
            [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
        env.revealInFileManager = [files](const QString& path) { files->reveal(path); };
    }
    if (!env.removeStartupItem) env.removeStartupItem = [](const StartupItem& item) { StartupScanner::remove(item); };
    return env;
}

AppModel& sharedAppModel()
{
    static AppModel* model = new AppModel(machineEnvironment(), QCoreApplication::instance());
    return *model;
}

Models& sharedModels()
{
    static Models models{sharedAppModel()};
    return models;
}

} // namespace orvalis
