#include "app/UI/Router/PageRegistry.h"

#include "app/UI/Metrics/MetricView.h"

namespace orvalis {

void registerPages(PageRegistry& registry)
{
    // Each page registers its factory here as it is built, for example:
    //   registry.setFactory(SidebarItem::alerts, [](Models& models) { return std::make_unique<AlertsView>(models.app); });

    // The six metric pages are one view, built with the page's metric.
    for (const SidebarItem item : {SidebarItem::cpu, SidebarItem::memory, SidebarItem::disk, SidebarItem::network,
                                   SidebarItem::gpu, SidebarItem::energy}) {
        registry.setFactory(item, [metric = *metric(item)](Models& models) {
            return std::make_unique<MetricView>(models.app, metric);
        });
    }
}

} // namespace orvalis
