#pragma once

#include "platform/HelperTransport.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace orvalis {

class FakeHelperTransport;

// A connection whose requests the test answers, fails or leaves pending.
class FakeHelperConnection final : public HelperConnection {
public:
    FakeHelperConnection(FakeHelperTransport& transport, HelperTransport::InvalidationHandler invalidated);

    bool send(const std::vector<std::int32_t>& pids, ReplyHandler reply, ErrorHandler error) override;
    void invalidate() override;

    bool invalidated() const;

private:
    friend class FakeHelperTransport;
    FakeHelperTransport& transport_;
    HelperTransport::InvalidationHandler invalidationHandler_;
    bool invalidated_ = false; // under the transport's mutex
};

class FakeHelperTransport final : public HelperTransport {
public:
    // What the helper does with each new request.
    enum class Behaviour {
        hold,     // nothing until the test calls reply() or fail()
        answer,   // replies at once with `answer`
        reject,   // the error at once, then the connection ends
        unusable, // send() refuses
    };

    std::shared_ptr<HelperConnection> connect(const std::string& requirement, InvalidationHandler invalidated) override;

    void setBehaviour(Behaviour behaviour, std::vector<std::uint8_t> answer = {});
    // Settles the oldest pending request; false when none is pending.
    bool reply(std::vector<std::uint8_t> blob);
    bool fail();

    int connects() const;
    int sends() const;
    int pending() const;
    std::vector<std::int32_t> lastPids() const;
    std::string lastRequirement() const;
    std::shared_ptr<FakeHelperConnection> lastConnection() const;

private:
    friend class FakeHelperConnection;
    struct Pending {
        FakeHelperConnection* connection;
        HelperConnection::ReplyHandler reply;
        HelperConnection::ErrorHandler error;
    };
    std::optional<Pending> takeOldest(const FakeHelperConnection* of = nullptr);

    mutable std::mutex mutex_;
    Behaviour behaviour_ = Behaviour::answer;
    std::vector<std::uint8_t> answer_;
    std::deque<Pending> pending_;
    std::vector<std::shared_ptr<FakeHelperConnection>> connections_;
    int sends_ = 0;
    std::vector<std::int32_t> lastPids_;
    std::string lastRequirement_;
};

} // namespace orvalis
