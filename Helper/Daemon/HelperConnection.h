#pragma once

#include "Helper/Daemon/RequestFrameReader.h"
#include "Helper/Shared/Rusage/RusageService.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvalis {

// One accepted client on a non-blocking socket: reads one request, answers it, and reads the
// next only once the reply has gone out, so replies leave in the order of the requests. A
// message must arrive, and its reply be taken, within messageTimeoutMs of its first byte; a
// peer that stalls halfway is dropped instead of holding its slot. Waiting between requests
// has no limit: the helper's own idle exit ends such connections.
class HelperConnection {
public:
    static constexpr std::int64_t messageTimeoutMs = 5'000;

    // Takes ownership of `fd`.
    HelperConnection(int fd, RusageService service);
    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    int fd() const { return fd_; }
    // What to poll for: the reply's room while one is pending, else the next request.
    short wantedEvents() const;
    // Acts on what poll reported. False when the connection is finished: the peer closed it,
    // sent a malformed message, or the socket failed.
    bool handle(short revents, std::int64_t nowMs);
    // When the message in progress must be done; no value while waiting for a request.
    std::optional<std::int64_t> deadline() const;

private:
    bool readSome(std::int64_t nowMs);
    bool writeSome();

    int fd_;
    RusageService service_;
    RequestFrameReader reader_;
    std::vector<std::uint8_t> outbox_;
    std::size_t sent_ = 0;
    std::optional<std::int64_t> deadline_;
};

} // namespace orvalis
