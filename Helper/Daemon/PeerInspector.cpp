#include "Helper/Daemon/PeerInspector.h"

#include "Helper/Shared/Rusage/ProcDir.h"
#include "Helper/Shared/Rusage/ProcStat.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace orvalis {

namespace {

int peerPidfd(int fd, pid_t pid)
{
    int pidfd = -1;
    socklen_t length = sizeof pidfd;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) == 0 && pidfd >= 0) return pidfd;
    // Older kernels: a pidfd for whatever process has the pid now. A peer that ended before this
    // and whose pid went to another process is caught only by the executable and start-time checks.
    const long opened = ::syscall(SYS_pidfd_open, pid, 0);
    return opened >= 0 ? static_cast<int>(opened) : -1;
}

// Signal 0 only asks whether the process is there. Without CAP_KILL the answer for another
// user's process is EPERM, which still means it exists; a process that has ended gives ESRCH.
bool stillAlive(int pidfd)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0 || errno == EPERM;
}

// Variables that make the dynamic loader put other code into a program.
constexpr std::array<std::string_view, 3> loaderVariables = {"LD_PRELOAD=", "LD_AUDIT=", "LD_LIBRARY_PATH="};
constexpr std::size_t longestLoaderVariable = 16;

// Streams /proc/<pid>/environ (NUL-separated entries) and keeps only the start of each entry.
// No value when it cannot be read or is larger than `cap`.
std::optional<bool> environmentHasLoaderVariables(int dirFd, std::size_t cap)
{
    const int fd = ::openat(dirFd, "environ", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string entryStart;
    bool found = false;
    const auto endEntry = [&] {
        found = found || std::any_of(loaderVariables.begin(), loaderVariables.end(),
                                     [&](std::string_view name) { return entryStart.starts_with(name); });
        entryStart.clear();
    };
    char buffer[65536];
    std::size_t total = 0;
    std::optional<bool> result;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        if (count == 0) {
            endEntry();
            result = found;
            break;
        }
        total += static_cast<std::size_t>(count);
        if (total > cap) break;
        for (const char c : std::string_view(buffer, static_cast<std::size_t>(count))) {
            if (c == '\0') endEntry();
            else if (entryStart.size() < longestLoaderVariable) entryStart += c;
        }
    }
    ::close(fd);
    return result;
}

} // namespace

PeerWatch::PeerWatch(std::int32_t pid, std::uint32_t uid, int pidfd) : pid_(pid), uid_(uid), pidfd_(pidfd) {}

PeerWatch::~PeerWatch()
{
    if (pidfd_ >= 0) ::close(pidfd_);
}

PeerWatch::PeerWatch(PeerWatch&& other) noexcept : pid_(other.pid_), uid_(other.uid_), pidfd_(other.pidfd_)
{
    other.pidfd_ = -1;
}

PeerWatch& PeerWatch::operator=(PeerWatch&& other) noexcept
{
    if (this != &other) {
        if (pidfd_ >= 0) ::close(pidfd_);
        pid_ = other.pid_;
        uid_ = other.uid_;
        pidfd_ = other.pidfd_;
        other.pidfd_ = -1;
    }
    return *this;
}

LinuxPeerInspector::LinuxPeerInspector(const std::string& procRoot)
    : procRootFd_(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

LinuxPeerInspector::~LinuxPeerInspector()
{
    if (procRootFd_ >= 0) ::close(procRootFd_);
}

std::optional<PeerWatch> LinuxPeerInspector::watch(int fd) const
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return std::nullopt;
    const int pidfd = peerPidfd(fd, credentials.pid);
    if (pidfd < 0) return std::nullopt;
    return PeerWatch(credentials.pid, credentials.uid, pidfd);
}

std::optional<PeerProcess> LinuxPeerInspector::look(const PeerWatch& peer, const ClientRequirement& requirement) const
{
    const ProcDir dir(procRootFd_, peer.pid());
    if (!dir.isOpen() || peer.pidfd() < 0) return std::nullopt;

    PeerProcess process;
    char path[PATH_MAX];
    const ssize_t pathLength = ::readlinkat(dir.fd(), "exe", path, sizeof path);
    if (pathLength <= 0 || pathLength >= static_cast<ssize_t>(sizeof path)) return std::nullopt;
    // A deleted or replaced file shows as "<path> (deleted)" and matches no path.
    process.executable.assign(path, static_cast<std::size_t>(pathLength));

    if (process.executable == requirement.executable) {
        // Through the link: the file the process runs, whatever its path names now. Not opened.
        struct stat info {};
        if (::fstatat(dir.fd(), "exe", &info, 0) != 0) return std::nullopt;
        process.file = ExecutableFile::of(info);
    }
    if (requirement.admits(process)) {
        char text[4096];
        const auto stat = dir.read("stat", text);
        const auto parsed = stat ? parseProcStat(*stat) : std::nullopt;
        if (!parsed) return std::nullopt;
        process.startTime = parsed->startTime;
        const auto status = dir.read("status", text);
        const auto tracer = status ? procFieldValue(*status, "TracerPid") : std::nullopt;
        if (!tracer) return std::nullopt;
        process.traced = *tracer != 0;
        const auto overrides = environmentHasLoaderVariables(dir.fd(), maxEnvironmentBytes);
        if (!overrides) return std::nullopt;
        process.loaderOverrides = *overrides;
    }
    // Read first, then checked: if the process is still there, nothing above came from another.
    if (!stillAlive(peer.pidfd())) return std::nullopt;
    return process;
}

} // namespace orvalis
