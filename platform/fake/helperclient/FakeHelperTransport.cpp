/*
 * Simulates the helper's connection layer for tests. connect() hands out FakeHelperConnection
 * objects that all share the transport's mutex, behaviour and queue of pending requests. send()
 * looks at the current behaviour and either replies at once, fails and invalidates, refuses, or
 * parks the request in pending_, where reply() and fail() later settle the oldest one.
 * Invalidating a connection errors out only its own parked requests, then calls its invalidation
 * handler. Counters and the last pids and requirement are kept for assertions.
 */
#include "platform/fake/helperclient/FakeHelperTransport.h"

#include <algorithm>
#include <utility>

namespace orvalis {

FakeHelperConnection::FakeHelperConnection(FakeHelperTransport& transport,
                                           HelperTransport::InvalidationHandler invalidated)
    : transport_(transport), invalidationHandler_(std::move(invalidated))
{
}

bool FakeHelperConnection::send(const std::vector<std::int32_t>& pids, ReplyHandler reply, ErrorHandler error)
{
    // This is a unique_lock so the lock can be dropped before a handler runs; a handler that sends
    // again would otherwise block on the same non-recursive mutex.
    std::unique_lock guard(transport_.mutex_);
    // A refused send is not counted in sends_ and records no pids.
    if (invalidated_ || transport_.behaviour_ == FakeHelperTransport::Behaviour::unusable) return false;
    ++transport_.sends_;
    transport_.lastPids_ = pids;
    switch (transport_.behaviour_) {
    case FakeHelperTransport::Behaviour::answer: {
        // The answer is copied while locked, so a concurrent setBehaviour cannot change it
        // mid-reply.
        auto blob = transport_.answer_;
        guard.unlock();
        reply(std::move(blob));
        return true;
    }
    case FakeHelperTransport::Behaviour::reject:
        guard.unlock();
        error();
        // The error handler runs while the connection still reads as valid. Only afterwards does
        // invalidate run, failing any requests this connection parked earlier under hold.
        invalidate();
        return true;
    default:
        // hold queues the handlers here. The raw this pointer is only compared in takeOldest,
        // never dereferenced.
        transport_.pending_.push_back({this, std::move(reply), std::move(error)});
        return true;
    }
}

void FakeHelperConnection::invalidate()
{
    HelperTransport::InvalidationHandler handler;
    std::optional<FakeHelperTransport::Pending> pending;
    {
        std::lock_guard guard(transport_.mutex_);
        // A second call returns here, so the handler and the pending errors fire once.
        if (invalidated_) return;
        invalidated_ = true;
        // The exchange leaves the member empty, so the handler cannot be called again.
        handler = std::exchange(invalidationHandler_, nullptr);
    }
    // Handlers run without the fake's lock, as a real connection's do.
    while ((pending = transport_.takeOldest(this))) pending->error();
    // Runs after every parked request of this connection has had its error, so the handler finds
    // none of them still pending.
    if (handler) handler(this);
}

bool FakeHelperConnection::invalidated() const
{
    std::lock_guard guard(transport_.mutex_);
    return invalidated_;
}

std::shared_ptr<HelperConnection> FakeHelperTransport::connect(const std::string& requirement,
                                                               InvalidationHandler invalidated)
{
    // The transport keeps a shared_ptr to each connection in connections_, so every connection
    // stays alive as long as the transport and lastConnection() can still reach it.
    auto connection = std::make_shared<FakeHelperConnection>(*this, std::move(invalidated));
    std::lock_guard guard(mutex_);
    lastRequirement_ = requirement;
    connections_.push_back(connection);
    return connection;
}

void FakeHelperTransport::setBehaviour(Behaviour behaviour, std::vector<std::uint8_t> answer)
{
    std::lock_guard guard(mutex_);
    behaviour_ = behaviour;
    answer_ = std::move(answer);
}

std::optional<FakeHelperTransport::Pending> FakeHelperTransport::takeOldest(const FakeHelperConnection* of)
{
    // This function takes the lock itself, so callers must not already hold mutex_; that is why
    // invalidate calls it only after its own locked scope closes.
    std::lock_guard guard(mutex_);
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [of](const Pending& p) { return !of || p.connection == of; });
    if (found == pending_.end()) return std::nullopt;
    // The entry is moved out and erased before returning, so the caller runs its handler with no
    // lock held and the request cannot be settled twice.
    Pending taken = std::move(*found);
    pending_.erase(found);
    return taken;
}

bool FakeHelperTransport::reply(std::vector<std::uint8_t> blob)
{
    auto pending = takeOldest();
    if (!pending) return false;
    // Settling a request does not touch the connection, which stays valid afterwards.
    pending->reply(std::move(blob));
    return true;
}

bool FakeHelperTransport::fail()
{
    auto pending = takeOldest();
    if (!pending) return false;
    pending->error();
    return true;
}

int FakeHelperTransport::connects() const
{
    std::lock_guard guard(mutex_);
    return static_cast<int>(connections_.size());
}

int FakeHelperTransport::sends() const
{
    std::lock_guard guard(mutex_);
    return sends_;
}

int FakeHelperTransport::pending() const
{
    std::lock_guard guard(mutex_);
    return static_cast<int>(pending_.size());
}

std::vector<std::int32_t> FakeHelperTransport::lastPids() const
{
    std::lock_guard guard(mutex_);
    return lastPids_;
}

std::string FakeHelperTransport::lastRequirement() const
{
    std::lock_guard guard(mutex_);
    return lastRequirement_;
}

std::shared_ptr<FakeHelperConnection> FakeHelperTransport::lastConnection() const
{
    std::lock_guard guard(mutex_);
    // Returns nullptr before any connect.
    return connections_.empty() ? nullptr : connections_.back();
}

} // namespace orvalis
