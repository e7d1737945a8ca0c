#include "app/Core/PrivilegedHelper/PrivilegedHelper.h"

#include "Helper/Shared/CodeRequirement/CodeRequirement.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace orvalis {

struct PrivilegedHelper::State {
    explicit State(const Clock& clock) : clock(clock) {}

    const Clock& clock;
    std::mutex lock; // guards every field below
    std::shared_ptr<HelperConnection> connection;
    bool enabled = false;
    Date nextStatusCheck = Date::distantPast();
    Date retryAfter = Date::distantPast();
    bool inFlight = false;
    double inFlightSince = 0; // monotonic seconds: a wall-clock step must not hide a stall
    // Numbers the requests, so the answer to one given up on cannot settle a later one.
    quint64 request = 0;
    // Counts statusChanged() calls, so a status read that raced one is not kept.
    quint64 statusEpoch = 0;

    // A request's reply or error arrived. Stale answers change nothing.
    void finish(quint64 id, bool failed)
    {
        std::lock_guard guard(lock);
        if (!inFlight || id != request) return;
        inFlight = false;
        if (failed) retryAfter = clock.now().addingSeconds(backOffAfterError);
    }
};

struct PrivilegedHelper::Ticket {
    std::shared_ptr<HelperConnection> connection;
    quint64 request = 0;
};

namespace {

// Where one request's answer lands; the caller may have stopped waiting by then.
class ReplyBox {
public:
    void deliver(std::optional<std::vector<std::uint8_t>> data)
    {
        std::lock_guard guard(lock_);
        if (data) data_ = std::move(data);
    }
    void signal()
    {
        {
            std::lock_guard guard(lock_);
            signalled_ = true;
        }
        ready_.notify_all();
    }
    // The reply's bytes if one arrived in time; no value on timeout or error.
    std::optional<std::vector<std::uint8_t>> wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock guard(lock_);
        const auto deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(0));
        if (!ready_.wait_until(guard, deadline, [this] { return signalled_; })) return std::nullopt;
        return std::move(data_);
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    bool signalled_ = false;
    std::optional<std::vector<std::uint8_t>> data_;
};

} // namespace

PrivilegedHelper::PrivilegedHelper(HelperServiceRegistry& registry, HelperTransport& transport, const Clock& clock)
    : registry_(registry), transport_(transport), state_(std::make_shared<State>(clock))
{
}

PrivilegedHelper::~PrivilegedHelper()
{
    std::shared_ptr<HelperConnection> connection;
    {
        std::lock_guard guard(state_->lock);
        connection = std::move(state_->connection);
    }
    if (connection) connection->invalidate();
}

bool PrivilegedHelper::isDeveloperIDSigned()
{
    static const bool signedByTeam = CodeRequirement::teamID().has_value();
    return signedByTeam;
}

std::optional<QString> PrivilegedHelper::registerHelper()
{
    auto error = registry_.registerService();
    if (!error) statusChanged();
    return error;
}

std::optional<QString> PrivilegedHelper::unregisterHelper()
{
    auto error = registry_.unregisterService();
    if (!error) statusChanged();
    return error;
}

void PrivilegedHelper::statusChanged()
{
    std::shared_ptr<HelperConnection> dropped;
    {
        std::lock_guard guard(state_->lock);
        state_->nextStatusCheck = Date::distantPast();
        state_->retryAfter = Date::distantPast();
        ++state_->statusEpoch;
        dropped = std::move(state_->connection);
    }
    // Outside the lock: a pending request's error handler takes it.
    if (dropped) dropped->invalidate();
}

std::optional<PrivilegedHelper::Ticket> PrivilegedHelper::readyConnection()
{
    State& state = *state_;
    std::unique_lock guard(state.lock);
    const Date now = state.clock.now();

    if (now >= state.nextStatusCheck) {
        state.nextStatusCheck = now.addingSeconds(statusRereadInterval);
        const quint64 epoch = state.statusEpoch;
        // The query goes over the system bus; statusChanged() on the main thread must not wait
        // for it.
        guard.unlock();
        const HelperServiceStatus status = registry_.status();
        guard.lock();
        if (state.statusEpoch != epoch) return std::nullopt; // read again on the next request
        state.enabled = status == HelperServiceStatus::enabled;
    }

    if (state.inFlight && state.clock.monotonic() - state.inFlightSince >= stalledRequestLimit) {
        state.inFlight = false;
        state.retryAfter = now.addingSeconds(backOffAfterError);
        std::shared_ptr<HelperConnection> stalled = std::move(state.connection);
        guard.unlock();
        if (stalled) stalled->invalidate();
        return std::nullopt;
    }

    if (!state.enabled || state.inFlight || now < state.retryAfter) return std::nullopt;

    if (!state.connection) {
        std::weak_ptr<State> weak = state_;
        const std::string requirement = CodeRequirement::forHelper(CodeRequirement::teamID());
        state.connection = transport_.connect(requirement, [weak](const HelperConnection* ended) {
            const auto client = weak.lock();
            if (!client) return;
            // Declared first so it is released after the lock: ending the last reference to a
            // connection must not happen under it.
            std::shared_ptr<HelperConnection> dropped;
            std::lock_guard lock(client->lock);
            // An older connection's late end never drops a newer one.
            if (client->connection.get() == ended) dropped = std::move(client->connection);
        });
    }
    state.inFlight = true;
    state.inFlightSince = state.clock.monotonic();
    return Ticket{state.connection, ++state.request};
}

RusageMap PrivilegedHelper::rusage(const QList<qint32>& pids, std::chrono::milliseconds timeout)
{
    if (pids.isEmpty()) return {};
    auto ticket = readyConnection();
    if (!ticket) return {};

    auto box = std::make_shared<ReplyBox>();
    std::weak_ptr<State> weak = state_;
    const quint64 id = ticket->request;
    const std::vector<std::int32_t> request(pids.begin(), pids.end());
    const bool sent = ticket->connection->send(
        request,
        [box, weak, id](std::vector<std::uint8_t> blob) {
            box->deliver(std::move(blob));
            if (const auto client = weak.lock()) client->finish(id, false);
            box->signal();
        },
        [box, weak, id] {
            if (const auto client = weak.lock()) client->finish(id, true);
            box->signal();
        });
    if (!sent) {
        state_->finish(id, true);
        return {};
    }
    // A late reply still lands in the box and is dropped with it.
    const auto blob = box->wait(timeout);
    if (!blob) return {};
    return RusageSample::decode(*blob);
}

ProcessSampler::PrivilegedRusage PrivilegedHelper::samplerFunction()
{
    return [this](const QList<qint32>& pids) { return rusage(pids, samplerTimeout); };
}

} // namespace orvalis
