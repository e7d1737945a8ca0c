/*
 * Gets the helper's listening socket either from systemd socket activation or by binding a path
 * itself. fromSystemd reads the activation variables, removes them, accepts exactly one descriptor
 * meant for this pid, and checks that it is a listening Unix stream socket before setting it up.
 * bindPath replaces only a leftover socket file, then binds, opens the file to all users and
 * listens.
 */
#include "Helper/Daemon/ListeningSocket.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvalis::ListeningSocket {

namespace {

constexpr int firstPassedFd = 3; // SD_LISTEN_FDS_START
constexpr int backlog = 64;

std::optional<long> environmentNumber(const char* name)
{
    const char* text = std::getenv(name);
    if (!text) return std::nullopt;
    const std::string_view view(text);
    long value = 0;
    // The whole text must parse: "12x", an empty value or a number too large for long gives no
    // value.
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc{} || end != view.data() + view.size()) return std::nullopt;
    return value;
}

bool isListeningUnixStream(int fd)
{
    int type = 0;
    int listening = 0;
    sockaddr_storage address{};
    socklen_t length = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
    length = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening) return false;
    length = sizeof address;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.ss_family == AF_UNIX;
}

} // namespace

int fromSystemd()
{
    const auto pid = environmentNumber("LISTEN_PID");
    const auto count = environmentNumber("LISTEN_FDS");
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    // The variables are unset before any check, so they are gone on every path, including failure.
    if (!pid || *pid != ::getpid() || !count || *count != 1) return -1;
    const int fd = firstPassedFd;
    if (!isListeningUnixStream(fd)) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    // Close-on-exec so that programs started later do not inherit the listening socket.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return -1;
    return fd;
}

int bindPath(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path keeps room for the terminating NUL, already zeroed: with a 108-byte sun_path the
    // path may be at most 107 characters.
    if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.data(), path.size());

    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        // lstat does not follow a symlink, so a link at the path counts as not a socket and is
        // left alone.
        if (!S_ISSOCK(existing.st_mode) || ::unlink(path.c_str()) != 0) return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // chmod comes after bind because bind creates the file under the umask. 0666 lets any local
    // user connect.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0666) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace orvalis::ListeningSocket
