#pragma once

#include <QString>

namespace orvalis::SingleInstanceFolder {

// Where the running app keeps its lock and its socket: a folder only this user can enter, so
// no other local user can take the socket's place, read what later starts send or hold the lock.
//
// $XDG_RUNTIME_DIR when it is such a folder; else orvalis-<uid> in the temporary folder,
// created with mode 0700; else Orvalis under the user's cache folder. A candidate that is a
// link, not a folder, or owned by another user is refused (and said once on stderr). Empty
// when no candidate is private.
QString choose();

// Makes `path` a private folder of this user: creates it with mode 0700 when missing, then
// checks what is really there through a descriptor. A folder of this user with wider permissions
// is narrowed; anything else is refused with the reason.
bool makePrivate(const QString& path, QString* reason = nullptr);

// True when `path` already is a private folder of this user (nothing is created or changed).
bool isPrivate(const QString& path, QString* reason = nullptr);

} // namespace orvalis::SingleInstanceFolder
