#pragma once

#include <cstdint>
#include <vector>

namespace orvalis {

// One TCP socket of the kernel's socket table.
struct TcpSocketEntry {
    std::uint64_t inode = 0;   // 0 for sockets without a file (time-wait, orphans)
    std::uint32_t uid = 0;
    std::uint8_t state = 0;    // TCP_ESTABLISHED, TCP_LISTEN, ...
    std::uint16_t localPort = 0;
    std::uint64_t bytesReceived = 0; // only with counters requested and known
    std::uint64_t bytesAcked = 0;
    bool loopback = false;     // the peer is this machine (127.0.0.0/8, ::1, ::ffff:127.x.x.x)
};

// Whether a peer address of the kernel's socket table (network byte order, as inet_diag gives
// it) is a loopback address.
bool isLoopbackPeer(std::uint8_t family, const std::uint32_t (&address)[4]);

// Dumps the TCP sockets (IPv4 and IPv6) through NETLINK_SOCK_DIAG. Needs no privilege; a system
// without the interface gives an empty list.
class LinuxSocketDiag {
public:
    LinuxSocketDiag();
    ~LinuxSocketDiag();
    LinuxSocketDiag(const LinuxSocketDiag&) = delete;
    LinuxSocketDiag& operator=(const LinuxSocketDiag&) = delete;

    static constexpr std::uint32_t allStates = 0xFFFu;
    static constexpr std::uint32_t listenOnly = 1u << 10; // 1 << TCP_LISTEN

    // Sockets in the given states (a mask of 1 << state); with `withCounters` the byte
    // counters of each connection are read too.
    std::vector<TcpSocketEntry> dump(std::uint32_t stateMask, bool withCounters);

private:
    bool dumpBothFamilies(std::uint32_t stateMask, bool withCounters, std::vector<TcpSocketEntry>& out);

    int fd_ = -1;
    std::vector<char> buffer_;
    std::uint32_t sequence_ = 0;
};

} // namespace orvalis
