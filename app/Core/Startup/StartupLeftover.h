#pragma once

#include "app/Core/Startup/StartupItem.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace orvalis::StartupLeftover {

// Whether anything (file or directory) exists at an absolute path.
using FileExists = std::function<bool(const QString& absolutePath)>;

// The real file system.
bool existsOnDisk(const QString& absolutePath);

// The absolute directories of $PATH, in order; relative entries are skipped.
QStringList searchPath();

// Where a program named by an entry lives: an absolute path as it is, a bare name found in the
// first directory of `path` that holds it. A relative path with a directory part, or a bare name
// found nowhere, gives no location.
std::optional<QString> locate(const QString& program, const FileExists& exists, const QStringList& path);

// An entry is a leftover when its program can be shown to be gone: an absolute path at which
// nothing exists, or a bare name found in no directory of `path`. A relative path with a
// directory part resolves against an unknown folder, so it never counts; an entry without a
// program never does either. With an empty `path` a bare name never counts.
bool isLeftover(const StartupItem& item, const FileExists& exists = existsOnDisk,
                const QStringList& path = searchPath());

// How many entries of the list are leftovers.
int leftoverCount(const QList<StartupItem>& items, const FileExists& exists = existsOnDisk,
                  const QStringList& path = searchPath());

} // namespace orvalis::StartupLeftover
