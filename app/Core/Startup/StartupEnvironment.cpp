#include "app/Core/Startup/StartupEnvironment.h"

#include "app/Core/Processes/Shell.h"
#include "platform/Paths.h"
#include "platform/StartupFiles.h"

#include <QDir>

namespace orvalis {

namespace {

QString below(const QString& root, QLatin1StringView path)
{
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}

} // namespace

QList<StartupFolder> StartupEnvironment::launchFolders(const QString& home, const QString& root)
{
    using Scope = StartupItem::Scope;
    return {
        {below(home, QLatin1StringView("Library/LaunchAgents")), Scope::user, StartupFormat::launchJob},
        {below(root, QLatin1StringView("Library/LaunchAgents")), Scope::allUsers, StartupFormat::launchJob},
        {below(root, QLatin1StringView("Library/LaunchDaemons")), Scope::system, StartupFormat::launchJob},
    };
}

QList<StartupFolder> StartupEnvironment::linuxFolders(const QString& configHome, const QString& root)
{
    using Scope = StartupItem::Scope;
    return {
        {below(configHome, QLatin1StringView("autostart")), Scope::user, StartupFormat::autostartEntry},
        {below(configHome, QLatin1StringView("systemd/user")), Scope::user, StartupFormat::systemdUnit},
        {below(root, QLatin1StringView("etc/xdg/autostart")), Scope::allUsers, StartupFormat::autostartEntry},
        {below(root, QLatin1StringView("etc/systemd/user")), Scope::allUsers, StartupFormat::systemdUnit},
        {below(root, QLatin1StringView("etc/systemd/system")), Scope::system, StartupFormat::systemdUnit},
    };
}

StartupEnvironment StartupEnvironment::current()
{
    StartupEnvironment environment;
    environment.folders = linuxFolders(Paths::configHome());
    environment.run = &Shell::run;
    environment.moveToTrash = &StartupFiles::moveToTrash;
    environment.userId = StartupFiles::realUserId();
    environment.searchPath = StartupLeftover::searchPath();
    return environment;
}

QLatin1StringView fileSuffix(StartupFormat format)
{
    switch (format) {
    case StartupFormat::launchJob: return QLatin1StringView(".plist");
    case StartupFormat::autostartEntry: return QLatin1StringView(".desktop");
    case StartupFormat::systemdUnit: return QLatin1StringView(".service");
    }
    return {};
}

} // namespace orvalis
