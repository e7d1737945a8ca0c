#pragma once

#include "app/Core/Startup/StartupItem.h"
#include "app/Core/Startup/StartupLeftover.h"
#include "platform/StartupSources.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvalis {

// Everything a scan or a removal reaches outside the process. The composition root builds the
// machine's; tests build one over their own folders and sources with a scripted command runner.
struct StartupEnvironment {
    // Folders in scan order.
    QList<StartupFolder> folders;
    // Files, the Trash, and the managers of every format but launch jobs.
    StartupSources* sources = nullptr;
    // Runs an external program (absolute path, arguments, time limit) and returns its output:
    // launchctl for the launch jobs.
    std::function<QString(const QString&, const QStringList&, double)> run;
    // The leftover rule's view of the file system.
    StartupLeftover::FileExists exists = StartupLeftover::existsOnDisk;
    QStringList searchPath;

    // The user's "Library/LaunchAgents" below `home`, then "/Library/LaunchAgents" and
    // "/Library/LaunchDaemons" below `root`.
    static QList<StartupFolder> launchFolders(const QString& home, const QString& root = QStringLiteral("/"));
};

// The file-name ending the scanner takes from a folder of this format.
QLatin1StringView fileSuffix(StartupFormat format);

} // namespace orvalis
