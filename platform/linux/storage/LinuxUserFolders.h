#pragma once

#include "platform/UserFolders.h"

#include <optional>

namespace orvalis {

namespace LinuxUserFolders {

// The folders of the process's real user on this machine.
UserFolders current();
// The folders of a user whose home in the user database is `home`, from this process's XDG
// variables and user-dirs.dirs. Every folder is resolved (links followed) as far as it exists;
// an XDG folder that is home or holds it is replaced by its default, and such a download
// folder leaves `downloads` empty.
UserFolders forHome(const QByteArray& home, unsigned userId);

// The download folder named by the XDG_DOWNLOAD_DIR line of a user-dirs.dirs text: "$HOME/…"
// or an absolute path, in double quotes; absent when there is no usable line.
std::optional<QByteArray> downloadFolder(const QByteArray& userDirs, const QByteArray& home);

} // namespace LinuxUserFolders
} // namespace orvalis
