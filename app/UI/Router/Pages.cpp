#include "app/UI/Router/PageRegistry.h"

namespace orvalis {

void registerPages(PageRegistry& registry)
{
    // Each page registers its factory here as it is built, for example:
    //   registry.setFactory(SidebarItem::alerts, [](Models& models) { return std::make_unique<AlertsView>(models.app); });
    (void)registry;
}

} // namespace orvalis
