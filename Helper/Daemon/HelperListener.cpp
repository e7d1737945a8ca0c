#include "Helper/Daemon/HelperListener.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvalis {

namespace {

// Bounded so that a flood of connections cannot starve the clients already being served.
constexpr int maxAcceptsPerTurn = 16;

} // namespace

HelperListener::HelperListener(int listenFd, std::optional<ClientRequirement> requirement,
                               const PeerInspector& inspector, const HelperClock& clock, const UsageReader& reader)
    : listenFd_(listenFd),
      requirement_(std::move(requirement)),
      inspector_(inspector),
      clock_(clock),
      reader_(reader),
      lastRequest_(clock.nowMs())
{
}

HelperListener::~HelperListener()
{
    clients_.clear();
    if (listenFd_ >= 0) ::close(listenFd_);
}

void HelperListener::exitWhenIdle()
{
    nextIdleCheck_ = clock_.nowMs() + idleCheckIntervalMs;
}

bool HelperListener::shouldAcceptNewConnection(int fd)
{
    const auto refuse = [fd] {
        ::close(fd);
        return false;
    };
    if (!requirement_) return refuse();
    // The cheap facts first: who connected, and how many connections that account holds.
    auto peer = inspector_.watch(fd);
    if (!peer) return refuse();
    const auto sameUser = [&](const auto& client) { return client->peer.uid() == peer->uid(); };
    const auto held = std::size_t(std::count_if(clients_.begin(), clients_.end(), sameUser));
    if (held >= maxConnectionsPerUser) return refuse();
    // A full house keeps a place only for an account that has none yet.
    const bool full = clients_.size() >= maxConnections;
    if (full && held > 0) return refuse();
    const auto process = inspector_.look(*peer, *requirement_);
    if (!process || !requirement_->admits(*process)) return refuse();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return refuse();
    // Only a peer that passed makes room: anyone else could push the apps out.
    if (full) evictFromLargestAccount();

    auto client = std::make_unique<Client>(Client{std::move(*peer), *process, nullptr});
    // Single-threaded: the request time is noted directly, before the reads of the request.
    RusageService service([this] { lastRequest_ = clock_.nowMs(); }, reader_);
    client->connection = std::make_unique<HelperConnection>(
        fd, std::move(service), clock_.nowMs(), [this, watched = client.get()] { return stillAdmitted(*watched); });
    clients_.push_back(std::move(client));
    return true;
}

void HelperListener::evictFromLargestAccount()
{
    std::map<std::uint32_t, std::size_t> held;
    for (const auto& client : clients_) ++held[client->peer.uid()];
    const auto largest = std::max_element(held.begin(), held.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    if (largest == held.end()) return;
    // Of that account's connections, one waiting between requests goes first, the oldest of them.
    auto victim = clients_.end();
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        if ((*it)->peer.uid() != largest->first) continue;
        if (victim == clients_.end() || ((*victim)->connection->busy() && !(*it)->connection->busy())) victim = it;
    }
    clients_.erase(victim);
}

bool HelperListener::stillAdmitted(const Client& client) const
{
    // The same process, running the same file, and nothing about it has changed since it was
    // admitted: the start time tells it from a later owner of its pid.
    const auto now = inspector_.look(client.peer, *requirement_);
    return now && *now == client.admitted;
}

void HelperListener::acceptPending()
{
    for (int i = 0; i < maxAcceptsPerTurn; ++i) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        shouldAcceptNewConnection(fd);
    }
}

bool HelperListener::quiet() const
{
    std::vector<pollfd> polled;
    for (const auto& client : clients_) {
        if (client->connection->busy()) return false;
        polled.push_back({client->connection->fd(), POLLIN, 0});
    }
    if (polled.empty()) return true;
    // A request that came in since this turn's poll has not been looked at yet.
    return ::poll(polled.data(), polled.size(), 0) == 0;
}

int HelperListener::pollTimeout(int maxWaitMs, std::int64_t nowMs) const
{
    std::int64_t timeout = maxWaitMs < 0 ? -1 : maxWaitMs;
    const auto consider = [&](std::int64_t due) {
        const std::int64_t wait = std::max<std::int64_t>(0, due - nowMs);
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
    };
    if (nextIdleCheck_) consider(*nextIdleCheck_);
    for (const auto& client : clients_) consider(client->connection->deadline());
    return static_cast<int>(std::min<std::int64_t>(timeout, 60'000));
}

std::optional<int> HelperListener::runOnce(int maxWaitMs)
{
    // Each client's socket, then its pidfd (readable once the process has ended), then the
    // listening socket.
    std::vector<pollfd> polled;
    polled.reserve(clients_.size() * 2 + 1);
    for (const auto& client : clients_) {
        polled.push_back({client->connection->fd(), client->connection->wantedEvents(), 0});
        polled.push_back({client->peer.pidfd(), POLLIN, 0}); // ignored by poll while negative
    }
    if (listenFd_ >= 0) polled.push_back({listenFd_, POLLIN, 0});

    const int ready = ::poll(polled.data(), polled.size(), pollTimeout(maxWaitMs, clock_.nowMs()));
    const std::int64_t now = clock_.nowMs();

    if (ready > 0) {
        const std::size_t count = clients_.size();
        std::vector<bool> finished(count, false);
        for (std::size_t i = 0; i < count; ++i) {
            const short socketEvents = polled[2 * i].revents;
            // The process that connected has ended: whoever holds its socket now is not it.
            if (polled[2 * i + 1].revents != 0) finished[i] = true;
            else if (socketEvents != 0) finished[i] = !clients_[i]->connection->handle(socketEvents, now);
        }
        for (std::size_t i = count; i-- > 0;)
            if (finished[i]) clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
        if (listenFd_ >= 0 && (polled.back().revents & POLLIN)) acceptPending();
    }

    std::erase_if(clients_, [now](const auto& client) { return now >= client->connection->deadline(); });

    if (nextIdleCheck_ && now >= *nextIdleCheck_) {
        // Checks missed while the machine slept merge into this one.
        while (*nextIdleCheck_ <= now) *nextIdleCheck_ += idleCheckIntervalMs;
        if (idleTooLong(now - lastRequest_) && quiet()) return 0;
    }
    return std::nullopt;
}

int HelperListener::run()
{
    for (;;) {
        if (const auto status = runOnce(-1)) return *status;
    }
}

} // namespace orvalis
