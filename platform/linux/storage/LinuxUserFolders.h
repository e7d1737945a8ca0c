#pragma once

#include "platform/UserFolders.h"

#include <optional>

namespace orvalis {

namespace LinuxUserFolders {

// The folders of the process's real user on this machine.
UserFolders current();

// The download folder named by the XDG_DOWNLOAD_DIR line of a user-dirs.dirs text: "$HOME/…"
// or an absolute path, in double quotes; absent when there is no usable line.
std::optional<QByteArray> downloadFolder(const QByteArray& userDirs, const QByteArray& home);

} // namespace LinuxUserFolders
} // namespace orvalis
