/*
 * Replaces a file's contents whole: the bytes go to a hidden temporary file in the same folder,
 * are flushed to disk, and the temporary then takes the target's name.
 */
#include "Helper/Shared/Files/RegularFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis::RegularFile {

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

bool writeAtomically(const std::string& path, std::string_view bytes)
{
    const auto slash = path.rfind('/');
    // A path without a slash writes in the current folder; "/x" gives an empty folder and so the
    // temporary "/.x.XXXXXX".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return false;
    std::string temporary = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // fsync runs before the rename, so the data is on disk before the new name points at it.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace orvalis::RegularFile
