#include "app/Core/Startup/StartupEnvironment.h"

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
