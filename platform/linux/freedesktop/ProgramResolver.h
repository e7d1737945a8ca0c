#pragma once

#include "platform/linux/freedesktop/DesktopEntryFile.h"

#include <QString>
#include <QStringList>

namespace orvalis {

// Finds the executable file a program name stands for, the way a launcher would run it: a bare
// name through the search path, a path as it is, then through its symbolic links.
class ProgramResolver {
public:
    // `root` prefixes every path looked at (a fixture tree in tests, empty on the machine);
    // `searchPath` holds the folders of PATH in order.
    ProgramResolver(QString root, QStringList searchPath);

    // The canonical path (below the root, without it) of the regular file that runs; empty
    // when there is none, for a relative path with a folder part, and for a link that leads
    // out of the root.
    QString resolve(const QString& program) const;

    // The programs an entry names in TryExec= and Exec=, resolved, in that order and without
    // repeats.
    QStringList programs(const DesktopEntryFile& entry) const;

private:
    QString root_;
    QStringList searchPath_;
};

} // namespace orvalis
