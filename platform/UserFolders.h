#pragma once

#include <QByteArray>

namespace orvalis {

// The user's own folders that the storage cleaner looks into, as native paths.
struct UserFolders {
    // The home folder from the user database (not $HOME), with links resolved; so are the
    // other folders.
    QByteArray home;
    // $XDG_DATA_HOME when absolute, else home/.local/share; the Trash lies below it.
    QByteArray dataHome;
    // $XDG_CACHE_HOME when absolute, else home/.cache.
    QByteArray cacheHome;
    // The XDG download folder from user-dirs.dirs, else home/Downloads; empty when it is home
    // or a folder above it.
    QByteArray downloads;
    unsigned userId = 0;

    bool operator==(const UserFolders&) const = default;
};

} // namespace orvalis
