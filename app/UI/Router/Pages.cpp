#include "app/UI/Router/PageRegistry.h"

#include "app/UI/Alerts/AlertsView.h"
#include "app/UI/Overview/OverviewView.h"
#include "app/UI/Sensors/SensorsView.h"

namespace orvalis {

void registerPages(PageRegistry& registry)
{
    // Each page registers its factory here as it is built, for example:
    //   registry.setFactory(SidebarItem::alerts, [](Models& models) { return std::make_unique<AlertsView>(models.app); });

    // Health overview, sensors and alerts.
    registry.setFactory(SidebarItem::overview, [](Models& models) {
        return std::make_unique<OverviewView>(models.app, OverviewView::environment(models));
    });
    registry.setFactory(SidebarItem::sensors, [](Models& models) { return std::make_unique<SensorsView>(models.app); });
    registry.setFactory(SidebarItem::alerts, [](Models& models) { return std::make_unique<AlertsView>(models.app); });
}

} // namespace orvalis
