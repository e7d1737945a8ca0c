#pragma once

#include "app/Core/Storage/StorageKind.h"
#include "platform/UserFolders.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>

namespace orvalis {

// Where the scanners look, as native paths. One table per machine layout: macLayout() keeps
// the original places (used by tests of the Mac-only kinds), linuxLayout() the ones of this
// system. docs/storage.md lists the Linux table.
struct StoragePlaces {
    QByteArray home;
    // The folder whose entries are the Trash's items.
    QByteArray trashFiles;
    // The freedesktop Trash keeps the deletion record of files/NAME in info/NAME.trashinfo;
    // empty where the Trash has no such folder.
    QByteArray trashInfo;
    QByteArray downloads;
    QByteArray appCaches;
    QByteArray xcode;
    QByteArray simulator;
    // Package-manager caches, in order.
    QHash<StorageKind, QByteArrayList> packageCaches;
    // The default download cache of Homebrew when brew names none.
    QByteArray homebrewCache;
    QByteArrayList homebrewExecutables;
    QByteArrayList dockerExecutables;
    // Entries of appCaches that belong to package-manager kinds and are left out there.
    QByteArrayList devCacheFolders;
    // Names of folders in home searched for projects, in order.
    QByteArrayList projectRoots;
    // Whether a project root's name matches home's entries ignoring case.
    bool projectRootsIgnoreCase = false;

    static StoragePlaces macLayout(const QByteArray& home);
    static StoragePlaces linuxLayout(const UserFolders& folders);

    QByteArray inHome(const QByteArray& relative) const;
    // "~" plus the rest for a path inside home, else the whole path.
    QString homeRelative(const QByteArray& path) const;
};

// The last component of a path.
QByteArray lastComponent(const QByteArray& path);
// The path without its last component ("/" for a top-level entry).
QByteArray parentPath(const QByteArray& path);
// True when `path` is `folder` itself or lies below it.
bool isInside(const QByteArray& path, const QByteArray& folder);

} // namespace orvalis
