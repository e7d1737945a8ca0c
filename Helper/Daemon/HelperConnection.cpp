#include "Helper/Daemon/HelperConnection.h"

#include "Helper/Shared/Wire/HelperWire.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvalis {

HelperConnection::HelperConnection(int fd, RusageService service, std::int64_t nowMs,
                                   std::function<bool()> peerStillAdmitted)
    : fd_(fd),
      service_(std::move(service)),
      peerStillAdmitted_(std::move(peerStillAdmitted)),
      deadline_(nowMs + idleTimeoutMs)
{
}

HelperConnection::~HelperConnection()
{
    if (fd_ >= 0) ::close(fd_);
}

short HelperConnection::wantedEvents() const
{
    return sent_ < outbox_.size() ? POLLOUT : POLLIN;
}

bool HelperConnection::busy() const
{
    return reader_.midMessage() || sent_ < outbox_.size();
}

bool HelperConnection::handle(short revents, std::int64_t nowMs)
{
    if (revents & (POLLERR | POLLNVAL)) return false;
    if (sent_ < outbox_.size()) return (revents & (POLLOUT | POLLHUP)) ? writeSome(nowMs) : true;
    return (revents & (POLLIN | POLLHUP)) ? readSome(nowMs) : true;
}

bool HelperConnection::readSome(std::int64_t nowMs)
{
    // Header and payload in one turn when both are there, so a request that arrived whole is
    // never left half read.
    for (;;) {
        const bool startsMessage = !reader_.midMessage();
        const auto space = reader_.space();
        const ssize_t count = ::recv(fd_, space.data(), space.size(), MSG_DONTWAIT);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        if (count == 0) return false;
        if (startsMessage) deadline_ = nowMs + messageTimeoutMs;

        const auto progress = reader_.advance(static_cast<std::size_t>(count));
        if (progress == RequestFrameReader::Progress::malformed) return false;
        if (progress == RequestFrameReader::Progress::complete) return answer(nowMs);
    }
}

bool HelperConnection::answer(std::int64_t nowMs)
{
    // The peer is checked again at every request: a process that has since run another
    // program, or come under a tracer, is not served.
    if (peerStillAdmitted_ && !peerStillAdmitted_()) return false;
    const auto pids = reader_.takeRequest();
    bool queued = false;
    service_.rusage(pids, [&](std::vector<std::uint8_t> blob) {
        if (auto reply = HelperWire::encodeReply(blob)) {
            outbox_ = std::move(*reply);
            sent_ = 0;
            queued = true;
        }
    });
    // The reply's own deadline: a peer that never reads it must not keep the slot.
    deadline_ = nowMs + messageTimeoutMs;
    return queued && writeSome(nowMs);
}

bool HelperConnection::writeSome(std::int64_t nowMs)
{
    while (sent_ < outbox_.size()) {
        const ssize_t count = ::send(fd_, outbox_.data() + sent_, outbox_.size() - sent_, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        sent_ += static_cast<std::size_t>(count);
    }
    outbox_.clear();
    sent_ = 0;
    deadline_ = nowMs + idleTimeoutMs;
    return true;
}

} // namespace orvalis
