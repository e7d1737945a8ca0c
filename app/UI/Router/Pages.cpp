#include "app/UI/Router/PageRegistry.h"

#include "app/Model/AppModel.h"
#include "app/UI/DevServers/DevServersView.h"
#include "app/UI/Startup/StartupItemsView.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace orvalis {

namespace {

// Shows the folder that holds `path` in the desktop's file manager.
void revealInFileManager(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

void registerPages(PageRegistry& registry)
{
    registry.setFactory(SidebarItem::startup, [](Models& models) {
        return std::make_unique<StartupItemsView>(models.app, StartupItemsView::Environment{&revealInFileManager});
    });
    registry.setFactory(SidebarItem::devServers, [](Models& models) {
        DevServersView::Environment env;
        env.reveal = &revealInFileManager;
        return std::make_unique<DevServersView>(models.app, std::move(env));
    });
}

} // namespace orvalis
