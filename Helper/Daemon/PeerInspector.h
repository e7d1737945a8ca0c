#pragma once

#include "Helper/Shared/CodeRequirement/CodeRequirement.h"

#include <optional>
#include <string>

namespace orvalis {

// The program running on the other end of a connection.
struct PeerExecutable {
    std::string path;                 // where the peer's executable lives, as the kernel names it
    CodeRequirement::CDHash digest{}; // of the file the peer actually runs

    bool operator==(const PeerExecutable&) const = default;
};

// Identifies the process on the other end of a connected Unix socket.
class PeerInspector {
public:
    virtual ~PeerInspector() = default;
    // No value when the peer cannot be identified (gone, not a local process, unreadable).
    virtual std::optional<PeerExecutable> inspect(int fd) const = 0;
};

// The kernel's answer: SO_PEERCRED names the process that connected; its /proc/<pid>/exe gives
// the path and the file to digest. Where the kernel hands out a pidfd for the peer
// (SO_PEERPIDFD), the peer must still be alive after the reads, so a pid reused by another
// process in the meantime cannot pass for it.
class LinuxPeerInspector final : public PeerInspector {
public:
    explicit LinuxPeerInspector(std::string procRoot = "/proc");
    std::optional<PeerExecutable> inspect(int fd) const override;

private:
    std::string procRoot_;
};

} // namespace orvalis
