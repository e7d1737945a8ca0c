#include "app/Model/Models.h"
#include "app/UI/Router/PageRegistry.h"
#include "app/UI/Storage/StorageView.h"

namespace orvalis {

void registerPages(PageRegistry& registry)
{
    // Each page registers its factory here as it is built, for example:
    //   registry.setFactory(SidebarItem::alerts, [](Models& models) { return std::make_unique<AlertsView>(models.app); });
    registry.setFactory(SidebarItem::storage, [](Models& models) -> std::unique_ptr<QWidget> {
        if (!models.storage) return nullptr;
        return std::make_unique<StorageView>(*models.storage);
    });
}

} // namespace orvalis
