#pragma once

#include "Helper/Daemon/ClientRequirement.h"
#include "Helper/Daemon/HelperClock.h"
#include "Helper/Daemon/HelperConnection.h"
#include "Helper/Daemon/PeerInspector.h"
#include "Helper/Shared/Rusage/UsageReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvalis {

// The helper's service: accepts connections from the pinned app only, answers their usage
// requests, and ends the process once no request has come for more than a minute. Everything
// runs on one thread around poll(), so a slow or silent client only ever holds its own slot.
class HelperListener {
public:
    static constexpr std::int64_t idleCheckIntervalMs = 20'000;
    static constexpr std::int64_t idleLimitMs = 60'000;
    // Enough for every session of a shared machine. Past it, a connection from an account that
    // holds none yet takes the place of one from the account holding the most; any other is
    // closed at once. So no set of accounts can shut out another.
    static constexpr std::size_t maxConnections = 32;
    // One app per session needs one connection; the cap keeps one account from taking the
    // slots of the others.
    static constexpr std::size_t maxConnectionsPerUser = 4;

    // Takes ownership of the listening socket (-1 for none: tests hand connections in through
    // shouldAcceptNewConnection). No requirement means that every connection is refused.
    HelperListener(int listenFd, std::optional<ClientRequirement> requirement, const PeerInspector& inspector,
                   const HelperClock& clock, const UsageReader& reader);
    ~HelperListener();
    HelperListener(const HelperListener&) = delete;
    HelperListener& operator=(const HelperListener&) = delete;

    // Arms the idle check: first 20 s from now, then every 20 s.
    void exitWhenIdle();
    // Takes ownership of a connected socket and keeps it when its account holds fewer than
    // maxConnectionsPerUser connections, there is room (or it is the account's first and room
    // can be made), and its peer is the pinned app; otherwise closes it. Accepting is not a request: it does not move lastRequest.
    bool shouldAcceptNewConnection(int fd);

    // One turn of the loop, waiting at most maxWaitMs (-1: until something is due). The exit
    // status once the helper has been idle too long.
    std::optional<int> runOnce(int maxWaitMs);
    // Turns until the idle exit; its status.
    int run();

    std::size_t connectionCount() const { return clients_.size(); }
    std::int64_t lastRequest() const { return lastRequest_; }

    // The idle rule: strictly more than the limit since the last request.
    static bool idleTooLong(std::int64_t sinceLastRequestMs) { return sinceLastRequestMs > idleLimitMs; }

private:
    // A connection and the process that made it, as it was when it was admitted.
    struct Client {
        PeerWatch peer;
        PeerProcess admitted;
        std::unique_ptr<HelperConnection> connection;
    };

    void acceptPending();
    // Closes one connection of the account holding the most, preferring one between requests.
    void evictFromLargestAccount();
    bool stillAdmitted(const Client& client) const;
    // No connection holds a request that is partly read, unanswered or waiting in its socket.
    bool quiet() const;
    int pollTimeout(int maxWaitMs, std::int64_t nowMs) const;

    int listenFd_;
    std::optional<ClientRequirement> requirement_;
    const PeerInspector& inspector_;
    const HelperClock& clock_;
    const UsageReader& reader_;
    std::int64_t lastRequest_;
    std::optional<std::int64_t> nextIdleCheck_;
    std::vector<std::unique_ptr<Client>> clients_;
};

} // namespace orvalis
