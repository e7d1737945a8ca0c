#include "app/UI/Router/PageRegistry.h"

#include "app/Model/AIUsageStore.h"
#include "app/Model/AppModel.h"
#include "app/Model/Models.h"
#include "app/UI/AIUsage/AIUsageView.h"
#include "app/UI/Alerts/AlertsView.h"
#include "app/UI/DevServers/DevServersView.h"
#include "app/UI/Kit/RevealPath.h"
#include "app/UI/Metrics/MetricView.h"
#include "app/UI/Overview/OverviewView.h"
#include "app/UI/Sensors/SensorsView.h"
#include "app/UI/Sound/SoundView.h"
#include "app/UI/Startup/StartupItemsView.h"
#include "app/UI/Storage/StorageView.h"
#include "platform/FileManager.h"

#include <QFile>

namespace orvalis {

namespace {

// Shows one file or folder in the desktop's file manager, or opens its folder where none
// answers, and says so when neither could be done.
std::function<void(const QString&)> revealer(Models& models)
{
    FileManager* files = models.fileManager;
    return [files](const QString& path) { revealOrSay(files, path); };
}

} // namespace

void registerPages(PageRegistry& registry)
{
    // Health overview, sensors and alerts.
    registry.setFactory(SidebarItem::overview, [](Models& models) {
        return std::make_unique<OverviewView>(models.app, OverviewView::environment(models));
    });
    registry.setFactory(SidebarItem::sensors, [](Models& models) { return std::make_unique<SensorsView>(models.app); });
    registry.setFactory(SidebarItem::alerts, [](Models& models) { return std::make_unique<AlertsView>(models.app); });

    // Startup items and dev servers.
    registry.setFactory(SidebarItem::startup, [](Models& models) {
        return std::make_unique<StartupItemsView>(models.app, StartupItemsView::Environment{revealer(models)});
    });
    registry.setFactory(SidebarItem::devServers, [](Models& models) {
        DevServersView::Environment env;
        env.reveal = revealer(models);
        return std::make_unique<DevServersView>(models.app, std::move(env));
    });

    // Per-app volume: building this page is what starts the volume engine.
    registry.setFactory(SidebarItem::sound, [](Models& models) -> std::unique_ptr<QWidget> {
        if (!models.volume) return nullptr;
        return std::make_unique<SoundView>(*models.volume);
    });

    // Free Up Space.
    registry.setFactory(SidebarItem::storage, [](Models& models) -> std::unique_ptr<QWidget> {
        if (!models.storage) return nullptr;
        auto view = std::make_unique<StorageView>(*models.storage);
        view->reveal = [reveal = revealer(models)](const QByteArray& path) { reveal(QFile::decodeName(path)); };
        return view;
    });

    // AI Usage: the coding assistants' tokens from their own logs.
    registry.setFactory(SidebarItem::aiUsage, [](Models& models) -> std::unique_ptr<QWidget> {
        if (!models.aiUsage) return nullptr;
        return std::make_unique<AIUsageView>(*models.aiUsage);
    });

    // The six metric pages are one view, built with the page's metric.
    for (const SidebarItem item : {SidebarItem::cpu, SidebarItem::memory, SidebarItem::disk, SidebarItem::network,
                                   SidebarItem::gpu, SidebarItem::energy}) {
        registry.setFactory(item, [metric = *metric(item)](Models& models) {
            return std::make_unique<MetricView>(models.app, metric);
        });
    }
}

} // namespace orvalis
