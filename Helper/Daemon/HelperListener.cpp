#include "Helper/Daemon/HelperListener.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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
    connections_.clear();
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
    if (!requirement_ || connections_.size() >= maxConnections) return refuse();
    const auto peer = inspector_.inspect(fd);
    if (!peer || !requirement_->admits(*peer)) return refuse();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return refuse();
    // Single-threaded: the request time is noted directly, before the reads of the request.
    RusageService service([this] { lastRequest_ = clock_.nowMs(); }, reader_);
    connections_.push_back(std::make_unique<HelperConnection>(fd, std::move(service)));
    return true;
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

int HelperListener::pollTimeout(int maxWaitMs, std::int64_t nowMs) const
{
    std::int64_t timeout = maxWaitMs < 0 ? -1 : maxWaitMs;
    const auto consider = [&](std::int64_t due) {
        const std::int64_t wait = std::max<std::int64_t>(0, due - nowMs);
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
    };
    if (nextIdleCheck_) consider(*nextIdleCheck_);
    for (const auto& connection : connections_)
        if (const auto due = connection->deadline()) consider(*due);
    return static_cast<int>(std::min<std::int64_t>(timeout, 60'000));
}

std::optional<int> HelperListener::runOnce(int maxWaitMs)
{
    std::vector<pollfd> polled;
    polled.reserve(connections_.size() + 1);
    for (const auto& connection : connections_) polled.push_back({connection->fd(), connection->wantedEvents(), 0});
    if (listenFd_ >= 0) polled.push_back({listenFd_, POLLIN, 0});

    const int ready = ::poll(polled.data(), polled.size(), pollTimeout(maxWaitMs, clock_.nowMs()));
    const std::int64_t now = clock_.nowMs();

    if (ready > 0) {
        std::vector<bool> finished(connections_.size(), false);
        for (std::size_t i = 0; i < connections_.size(); ++i)
            if (polled[i].revents != 0) finished[i] = !connections_[i]->handle(polled[i].revents, now);
        for (std::size_t i = connections_.size(); i-- > 0;)
            if (finished[i]) connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
        if (listenFd_ >= 0 && (polled.back().revents & POLLIN)) acceptPending();
    }

    std::erase_if(connections_, [now](const auto& connection) {
        const auto due = connection->deadline();
        return due && now >= *due;
    });

    if (nextIdleCheck_ && now >= *nextIdleCheck_) {
        // Checks missed while the machine slept merge into this one.
        while (*nextIdleCheck_ <= now) *nextIdleCheck_ += idleCheckIntervalMs;
        if (idleTooLong(now - lastRequest_)) return 0;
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
