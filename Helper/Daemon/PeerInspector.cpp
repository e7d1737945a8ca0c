#include "Helper/Daemon/PeerInspector.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace orvalis {

namespace {

// -1 when the kernel has no pidfd for socket peers (before 6.5) or the peer is not a process.
int peerPidfd(int fd)
{
    int pidfd = -1;
    socklen_t length = sizeof pidfd;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) != 0) return -1;
    return pidfd;
}

// Signal 0 only asks whether the process is there. Without CAP_KILL the answer for another
// user's process is EPERM, which still means it exists; a process that has ended gives ESRCH.
bool stillAlive(int pidfd)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0 || errno == EPERM;
}

} // namespace

LinuxPeerInspector::LinuxPeerInspector(std::string procRoot) : procRoot_(std::move(procRoot)) {}

std::optional<PeerExecutable> LinuxPeerInspector::inspect(int fd) const
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return std::nullopt;
    const int pidfd = peerPidfd(fd);

    const std::string exe = procRoot_ + "/" + std::to_string(credentials.pid) + "/exe";
    std::optional<PeerExecutable> peer;
    char path[PATH_MAX];
    const ssize_t pathLength = ::readlink(exe.c_str(), path, sizeof path);
    if (pathLength > 0 && pathLength < static_cast<ssize_t>(sizeof path)) {
        // Opening the link opens the very file the process runs, even if its path has since been
        // replaced; a deleted or replaced file shows as "<path> (deleted)" and matches no path.
        if (const auto digest = CodeRequirement::cdhash(exe))
            peer = PeerExecutable{std::string(path, static_cast<std::size_t>(pathLength)), *digest};
    }
    if (pidfd >= 0) {
        if (!stillAlive(pidfd)) peer.reset();
        ::close(pidfd);
    }
    return peer;
}

} // namespace orvalis
