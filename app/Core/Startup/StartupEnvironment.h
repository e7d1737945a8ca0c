#pragma once

#include "app/Core/Startup/StartupItem.h"
#include "app/Core/Startup/StartupLeftover.h"
#include "platform/StartupSources.h"

#include <QList>
#include <QString>
#include <QStringList>


namespace orvalis {

// Everything a scan or a removal reaches outside the process. The composition root builds the
// machine's; tests build one over their own folders and sources.
struct StartupEnvironment {
    // Folders in scan order.
    QList<StartupFolder> folders;
    // Files, the Trash, and the managers that run the entries.
    StartupSources* sources = nullptr;
    // The leftover rule's view of the file system.
    StartupLeftover::FileExists exists = StartupLeftover::existsOnDisk;
    QStringList searchPath;
};

// The file-name ending the scanner takes from a folder of this format.
QLatin1StringView fileSuffix(StartupFormat format);

} // namespace orvalis
