/*
 * Lists the kernel's TCP sockets through the sock_diag netlink interface. `dump` opens one
 * datagram netlink socket lazily and keeps it across calls. `dumpBothFamilies` sends one dump
 * request tagged with a fresh sequence number and turns each reply message into a TcpSocketEntry,
 * reading byte counters from the INET_DIAG_INFO attribute when asked. Any failed exchange closes
 * the socket, so the next call starts on a new one.
 */
#include "platform/linux/process/LinuxSocketDiag.h"

#include "platform/linux/process/ProcessFileCache.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvalis {

namespace {

// Allocated once in the constructor and reused for every recv of every dump.
constexpr std::size_t bufferSize = 64 * 1024;

// Reads a field of tcp_info only when the kernel's record is long enough to hold it: older
// kernels send shorter records.
template <class T>
bool fieldAt(const unsigned char* data, std::size_t length, std::size_t offset, T& value)
{
    // Example: an 8-byte field at offset 120 needs a record of at least 128 bytes; a 104-byte
    // record leaves `value` untouched, so the entry keeps its 0.
    if (offset + sizeof(T) > length) return false;
    std::memcpy(&value, data + offset, sizeof(T));
    return true;
}

} // namespace

LinuxSocketDiag::LinuxSocketDiag() : buffer_(bufferSize) {}

LinuxSocketDiag::~LinuxSocketDiag()
{
    if (fd_ >= 0) ::close(fd_);
}

std::vector<TcpSocketEntry> LinuxSocketDiag::dump(std::uint32_t stateMask, bool withCounters)
{
    std::vector<TcpSocketEntry> sockets;
    // The socket is opened on first use, and again after a failed dump closed it. An open failure
    // for lack of descriptors is reported to ProcessFileCache, whose caches then give theirs back.
    if (fd_ < 0) fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd_ < 0) {
        ProcessFileCache::noteFailedOpen(errno);
        return sockets;
    }
    if (!dumpBothFamilies(stateMask, withCounters, sockets)) {
        // A half-read reply would poison the next dump on this socket.
        ::close(fd_);
        fd_ = -1;
    }
    return sockets;
}

bool isLoopbackPeer(std::uint8_t family, const std::uint32_t (&address)[4])
{
    const auto inLoopbackNet = [](std::uint32_t v4) { return (ntohl(v4) >> 24) == 127; };
    if (family == AF_INET) return inLoopbackNet(address[0]);
    // An IPv6 loopback peer needs its first 64 bits zero; the third word then tells ::1 apart from
    // a v4-mapped address.
    if (family != AF_INET6 || address[0] != 0 || address[1] != 0) return false;
    if (address[2] == 0) return ntohl(address[3]) == 1;                         // ::1
    return ntohl(address[2]) == 0xFFFFu && inLoopbackNet(address[3]);           // ::ffff:127.x.x.x
}

bool LinuxSocketDiag::dumpBothFamilies(std::uint32_t stateMask, bool withCounters, std::vector<TcpSocketEntry>& out)
{
    // The older request form dumps IPv4 and IPv6 in one walk of the kernel's socket tables;
    // the walk, not the sockets, is what a dump costs on a quiet machine.
    struct {
        nlmsghdr header;
        inet_diag_req request;
    } message{};
    // A new sequence number per dump lets the parser skip replies left over from an earlier
    // request.
    const std::uint32_t sequence = ++sequence_;
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = TCPDIAG_GETSOCK;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = sequence;
    message.request.idiag_family = AF_INET;
    message.request.idiag_states = stateMask;
    // Attribute numbers start at 1, hence the `- 1`. Without this bit no tcp_info comes back and
    // both counters stay 0.
    if (withCounters) message.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);

    // A zeroed netlink address (port 0) is the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent = 0;
    do {
        sent = ::sendto(fd_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    // A short or failed send counts as a failed dump, so `dump` closes the socket.
    if (sent != ssize_t(sizeof message)) return false;

    for (;;) {
        ssize_t received = 0;
        do {
            received = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
        } while (received < 0 && errno == EINTR);
        // An end of stream or a non-EINTR error fails the dump. Otherwise datagrams are read until
        // a DONE or ERROR message with this sequence arrives.
        if (received <= 0) return false;

        std::size_t remaining = std::size_t(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer_.data()); NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (header->nlmsg_seq != sequence) continue;
            if (header->nlmsg_type == NLMSG_DONE) return true;
            // An error reply (no TCP diag support) ends the dump quietly.
            if (header->nlmsg_type == NLMSG_ERROR) return true;
            if (header->nlmsg_type != TCPDIAG_GETSOCK) continue;
            // Messages too short to hold an inet_diag_msg are skipped rather than read past their
            // end.
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;

            const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            TcpSocketEntry entry;
            entry.inode = diag->idiag_inode;
            entry.uid = diag->idiag_uid;
            entry.state = diag->idiag_state;
            entry.localPort = ntohs(diag->id.idiag_sport);
            entry.loopback = isLoopbackPeer(diag->idiag_family, diag->id.idiag_dst);

            // The attributes follow the fixed message and fill the rest of it; RTA_OK stops the
            // walk before any attribute that would overrun that length.
            int attributesLength = int(header->nlmsg_len - NLMSG_LENGTH(sizeof(inet_diag_msg)));
            for (auto* attribute = reinterpret_cast<rtattr*>(const_cast<inet_diag_msg*>(diag) + 1);
                 RTA_OK(attribute, attributesLength); attribute = RTA_NEXT(attribute, attributesLength)) {
                if (attribute->rta_type != INET_DIAG_INFO) continue;
                const auto* info = static_cast<const unsigned char*>(RTA_DATA(attribute));
                const std::size_t length = RTA_PAYLOAD(attribute);
                fieldAt(info, length, offsetof(tcp_info, tcpi_bytes_received), entry.bytesReceived);
                fieldAt(info, length, offsetof(tcp_info, tcpi_bytes_acked), entry.bytesAcked);
            }
            // Entries are kept even without an INFO attribute; their counters then stay 0.
            out.push_back(entry);
        }
    }
}

} // namespace orvalis
