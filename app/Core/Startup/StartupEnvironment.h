#pragma once

#include "app/Core/Startup/StartupItem.h"
#include "app/Core/Startup/StartupLeftover.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvalis {

// How the files of a startup folder are written and which service manager runs them.
enum class StartupFormat {
    launchJob,      // launch-job property lists ("*.plist"), listed by launchctl
    autostartEntry, // XDG autostart entries ("*.desktop"), run by the user's session
    systemdUnit,    // systemd service units ("*.service")
};

struct StartupFolder {
    QString path;
    StartupItem::Scope scope = StartupItem::Scope::user;
    StartupFormat format = StartupFormat::launchJob;

    bool operator==(const StartupFolder&) const = default;
};

// Everything a scan or a removal reaches outside the process. The app uses current(); tests
// build one over temporary folders with a scripted command runner and Trash.
struct StartupEnvironment {
    // Folders in scan order.
    QList<StartupFolder> folders;
    // Runs an external program (absolute path, arguments, time limit) and returns its output.
    std::function<QString(const QString&, const QStringList&, double)> run;
    std::function<bool(const QString&)> moveToTrash;
    unsigned userId = 0;
    // The leftover rule's view of the file system.
    StartupLeftover::FileExists exists = StartupLeftover::existsOnDisk;
    QStringList searchPath;

    // The user's "Library/LaunchAgents" below `home`, then "/Library/LaunchAgents" and
    // "/Library/LaunchDaemons" below `root`.
    static QList<StartupFolder> launchFolders(const QString& home, const QString& root = QStringLiteral("/"));
    // The user's autostart and systemd user folders below `configHome`, then /etc/xdg/autostart
    // and /etc/systemd/user (all users) and /etc/systemd/system (system daemons) below `root`.
    static QList<StartupFolder> linuxFolders(const QString& configHome, const QString& root = QStringLiteral("/"));

    // This machine: the Linux folders of the current user, Shell::run, the freedesktop Trash.
    static StartupEnvironment current();
};

// The file-name ending the scanner takes from a folder of this format.
QLatin1StringView fileSuffix(StartupFormat format);

} // namespace orvalis
