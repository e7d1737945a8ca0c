#include "app/App/Wiring/MachineParts.h"

#include "app/UI/Kit/DesktopIconProvider.h"
#include "app/UI/Kit/IconCache.h"
#include "platform/linux/desktop/LinkHandlerEntry.h"
#include "platform/linux/freedesktop/DesktopEntryIcons.h"
#include "platform/linux/startup/LinuxStartupSources.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>

#include <cstdio>

namespace orvalis {

StartupEnvironment machineStartupEnvironment()
{
    // An empty configuration folder is read from the environment at every scan.
    static LinuxStartupSources sources(QString(), QStringLiteral("/"), machineCommandRunner());
    StartupEnvironment environment;
    environment.sources = &sources;
    environment.folders = sources.folders();
    environment.searchPath = StartupLeftover::searchPath();
    return environment;
}

void useMachineAppIcons()
{
    static DesktopEntryIcons names;
    IconCache::setProvider(std::make_unique<DesktopIconProvider>(&names));
}

void runInBackground(std::function<void()> work)
{
    static QThreadPool pool;
    pool.start(std::move(work));
}

void registerPageLinkHandler()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // xdg-mime is a shell script that may ask the desktop's own tools: off the main thread.
    runInBackground([program] {
        if (LinkHandlerEntry::ensure(program, LinkHandlerEntry::currentDesktop()) == LinkHandlerEntry::Outcome::failed) {
            std::fprintf(stderr, "Orvalis could not register as the handler of orvalis:// page links; links from the "
                                 "desktop widget may not reach it.\n");
        }
    });
}

} // namespace orvalis
