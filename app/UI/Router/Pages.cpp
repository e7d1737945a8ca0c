#include "app/UI/Router/PageRegistry.h"

namespace orvalis {

void registerPages(PageRegistry& registry)
{
    // Each page registers its factory here as it is built, for example:
    //   registry.setFactory(SidebarItem::alerts, [](AppModel& model) { return std::make_unique<AlertsView>(model); });
    (void)registry;
}

} // namespace orvalis
