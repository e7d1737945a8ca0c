#pragma once

#include "Helper/Daemon/RequestFrameReader.h"
#include "Helper/Shared/Rusage/RusageService.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace orvalis {

// One accepted client on a non-blocking socket: reads one request, answers it, and reads the
// next only once the reply has gone out, so replies leave in the order of the requests. A
// message must arrive, and its reply be taken, within messageTimeoutMs of its first byte; a
// peer that stalls halfway is dropped instead of holding its slot. Between requests the
// connection may wait idleTimeoutMs, well above the app's slowest sampling cadence; a silent
// connection is closed after that and the app simply connects again.
class HelperConnection {
public:
    static constexpr std::int64_t messageTimeoutMs = 5'000;
    static constexpr std::int64_t idleTimeoutMs = 30'000;

    // Takes ownership of `fd`. `peerStillAdmitted` is asked before each request is answered; a
    // request from a peer that no longer passes ends the connection unanswered.
    HelperConnection(int fd, RusageService service, std::int64_t nowMs, std::function<bool()> peerStillAdmitted);
    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    int fd() const { return fd_; }
    // What to poll for: the reply's room while one is pending, else the next request.
    short wantedEvents() const;
    // Acts on what poll reported. False when the connection is finished: the peer closed it,
    // sent a malformed message, no longer passes the peer check, or the socket failed.
    bool handle(short revents, std::int64_t nowMs);
    // When the message in progress, or the wait for the next one, must be over.
    std::int64_t deadline() const { return deadline_; }
    // Part of a request has been read, or a reply has not all gone out: the helper must not
    // exit under it.
    bool busy() const;

private:
    bool readSome(std::int64_t nowMs);
    bool answer(std::int64_t nowMs);
    bool writeSome(std::int64_t nowMs);

    int fd_;
    RusageService service_;
    std::function<bool()> peerStillAdmitted_;
    RequestFrameReader reader_;
    std::vector<std::uint8_t> outbox_;
    std::size_t sent_ = 0;
    std::int64_t deadline_;
};

} // namespace orvalis
