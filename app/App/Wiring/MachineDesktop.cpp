#include "app/App/Wiring/MachineParts.h"

#include "app/Core/Processes/Shell.h"
#include "app/UI/Kit/DesktopIconProvider.h"
#include "app/UI/Kit/IconCache.h"
#include "platform/linux/freedesktop/DesktopEntryIcons.h"
#include "platform/linux/startup/LinuxStartupSources.h"

namespace orvalis {

StartupEnvironment machineStartupEnvironment()
{
    // An empty configuration folder is read from the environment at every scan.
    static LinuxStartupSources sources(QString(), QStringLiteral("/"), CommandRunner::system());
    StartupEnvironment environment;
    environment.sources = &sources;
    environment.folders = sources.folders();
    environment.run = &Shell::run;
    environment.searchPath = StartupLeftover::searchPath();
    return environment;
}

void useMachineAppIcons()
{
    static DesktopEntryIcons names;
    IconCache::setProvider(std::make_unique<DesktopIconProvider>(&names));
}

} // namespace orvalis
