#pragma once

#include "Helper/Daemon/ClientRequirement.h"
#include "Helper/Daemon/PeerProcess.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvalis {

// The process that connected, held through a pidfd for as long as its connection lasts: the
// pidfd keeps naming that process even once its pid has been given to another, and becomes
// readable when it ends.
class PeerWatch {
public:
    // Takes ownership of `pidfd` (-1 for none: scripted peers in tests).
    PeerWatch(std::int32_t pid, std::uint32_t uid, int pidfd);
    ~PeerWatch();
    PeerWatch(PeerWatch&& other) noexcept;
    PeerWatch& operator=(PeerWatch&& other) noexcept;
    PeerWatch(const PeerWatch&) = delete;
    PeerWatch& operator=(const PeerWatch&) = delete;

    std::int32_t pid() const { return pid_; }
    std::uint32_t uid() const { return uid_; }
    int pidfd() const { return pidfd_; }

private:
    std::int32_t pid_;
    std::uint32_t uid_;
    int pidfd_;
};

// Identifies the process on the other end of a connected Unix socket.
class PeerInspector {
public:
    virtual ~PeerInspector() = default;
    // Who connected; no value when the peer cannot be named (not a local process, gone).
    virtual std::optional<PeerWatch> watch(int fd) const = 0;
    // A fresh look at the watched process, read no further than it takes to see that it does not
    // run the required file. No value once the process has ended or cannot be read.
    virtual std::optional<PeerProcess> look(const PeerWatch& peer, const ClientRequirement& requirement) const = 0;
};

// The kernel's answer: SO_PEERCRED names the process that connected and SO_PEERPIDFD gives its
// pidfd (before Linux 6.5, a pidfd opened for that pid at accept). Every look reads the process's
// own /proc directory and then checks through the pidfd that the process is still alive, so
// what was read belongs to it and not to a later owner of its pid. The executable itself is
// never opened: its path and its stat (through /proc/<pid>/exe) are compared with the pinned
// file's.
class LinuxPeerInspector final : public PeerInspector {
public:
    explicit LinuxPeerInspector(const std::string& procRoot = "/proc");
    ~LinuxPeerInspector() override;
    LinuxPeerInspector(const LinuxPeerInspector&) = delete;
    LinuxPeerInspector& operator=(const LinuxPeerInspector&) = delete;

    std::optional<PeerWatch> watch(int fd) const override;
    std::optional<PeerProcess> look(const PeerWatch& peer, const ClientRequirement& requirement) const override;

    // The most environment this reads to look for loader variables; a larger one cannot be checked.
    static constexpr std::size_t maxEnvironmentBytes = 8 * 1024 * 1024;

private:
    int procRootFd_;
};

} // namespace orvalis
