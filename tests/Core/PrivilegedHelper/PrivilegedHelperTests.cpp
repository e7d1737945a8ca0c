/*
 * Tests the PrivilegedHelper client against a fake service registry, a fake transport and a fake
 * clock. The registry status is read once and trusted for 30 s of clock time, unless statusChanged
 * or a successful register or unregister asks for it again. Requests go over one reused
 * connection, with at most one in flight. A request that is late is dropped, and one still open
 * after 10 s counts as failed. Any failure leaves the helper alone for 30 s. Waiting on a reply
 * uses real time, while cache and back-off limits use the fake clock.
 */
#include "app/Core/PrivilegedHelper/PrivilegedHelper.h"

#include "Helper/Shared/CodeRequirement/CodeRequirement.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/helperclient/FakeHelperRegistry.h"
#include "platform/fake/helperclient/FakeHelperTransport.h"

#include <gtest/gtest.h>

#include <future>

namespace orvalis {
namespace {

using namespace std::chrono_literals;
using Behaviour = FakeHelperTransport::Behaviour;

const QList<qint32> kPids{4242, 17, 901};
const RusageSample kUsage{1 << 20, 3'000'000, 4096, 8192, 0, 55};

// Three pids are asked about, but the reply carries usage only for 4242. answered() expects
// exactly that one entry.
std::vector<std::uint8_t> answerBlob()
{
    return RusageSample::encode({{4242, kUsage}});
}

class PrivilegedHelperTest : public testing::Test {
protected:
    void SetUp() override
    {
        registry.current = HelperServiceStatus::enabled;
        transport.setBehaviour(Behaviour::answer, answerBlob());
    }

    // The timeout bounds the real wait for a reply, not the fake clock.
    RusageMap ask(std::chrono::milliseconds timeout = 200ms) { return helper->rusage(kPids, timeout); }
    bool answered() { return ask() == RusageMap{{4242, kUsage}}; }

    FakeClock clock;
    FakeHelperRegistry registry;
    FakeHelperTransport transport;
    // Declared after the fakes it refers to, so they exist when it is built and outlive it on
    // destruction.
    std::unique_ptr<PrivilegedHelper> helper = std::make_unique<PrivilegedHelper>(registry, transport, clock);
};

TEST_F(PrivilegedHelperTest, AnswersOverOneConnectionAndReadsTheStatusEvery30Seconds)
{
    // The first request reads the status and opens the connection. The next two reuse both.
    EXPECT_TRUE(answered());
    EXPECT_EQ(transport.lastPids(), (std::vector<std::int32_t>{4242, 17, 901}));
    EXPECT_EQ(transport.lastRequirement(), CodeRequirement::forHelper(CodeRequirement::teamID()));
    clock.advance(29.9);
    EXPECT_TRUE(answered());
    EXPECT_EQ(registry.statusReads, 1);
    // Exactly 30 s after the first read, the cached status has expired and is read again.
    clock.advance(0.1);
    EXPECT_TRUE(answered());
    EXPECT_EQ(registry.statusReads, 2);
    EXPECT_EQ(transport.sends(), 3);
    EXPECT_EQ(transport.connects(), 1);
}

TEST_F(PrivilegedHelperTest, EmptyPidListAsksNothing)
{
    // With nothing to ask, neither the status nor the connection is touched.
    EXPECT_TRUE(helper->rusage({}, 100ms).empty());
    EXPECT_EQ(registry.statusReads, 0);
    EXPECT_EQ(transport.connects(), 0);
}

TEST_F(PrivilegedHelperTest, MalformedReplyGivesEmptyMapAndFreesTheNextRequest)
{
    auto blob = answerBlob();
    // Dropping the last byte makes the reply undecodable.
    blob.pop_back();
    transport.setBehaviour(Behaviour::answer, blob);
    EXPECT_TRUE(ask().empty());
    transport.setBehaviour(Behaviour::answer, answerBlob());
    // A malformed reply is not treated as a failure, so there is no back-off before the next
    // request.
    EXPECT_TRUE(answered());
}

TEST_F(PrivilegedHelperTest, NotEnabledSendsNothingUntilApprovedThenResumes)
{
    for (const bool viaStatusChanged : {false, true}) {
        SCOPED_TRACE(viaStatusChanged ? "statusChanged()" : "30 s later");
        // Resets the fakes for each branch. The transport carries counts over, so connects are
        // compared with the count taken before.
        SetUp();
        helper = std::make_unique<PrivilegedHelper>(registry, transport, clock);
        const int connectsBefore = transport.connects();
        registry.current = HelperServiceStatus::requiresApproval;
        EXPECT_TRUE(ask().empty());
        clock.advance(10);
        EXPECT_TRUE(ask().empty());
        EXPECT_EQ(transport.connects(), connectsBefore);

        registry.current = HelperServiceStatus::enabled; // the user approves
        if (viaStatusChanged) {
            helper->statusChanged();
        } else {
            // Status was read at 0 s (requires approval). At 29.9 s it is still cached, and at 30
            // s it is read again.
            clock.advance(19.9);
            EXPECT_TRUE(ask().empty());
            clock.advance(0.1);
        }
        EXPECT_TRUE(answered());
        EXPECT_EQ(transport.connects(), connectsBefore + 1);
    }
}

TEST_F(PrivilegedHelperTest, LateReplyIsDroppedAndNoSecondRequestGoesOutUntilItArrives)
{
    transport.setBehaviour(Behaviour::hold);
    const auto started = std::chrono::steady_clock::now();
    // The hold makes the client wait out the full timeout in real time.
    EXPECT_TRUE(ask(100ms).empty());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);

    EXPECT_TRUE(ask(100ms).empty());
    // The first request still awaits its reply, so nothing new is sent.
    EXPECT_EQ(transport.sends(), 1);

    // The late reply still finds its request, which returns true, but the result is thrown away.
    EXPECT_TRUE(transport.reply(answerBlob())); // 150 ms after the request
    transport.setBehaviour(Behaviour::answer, answerBlob());
    EXPECT_TRUE(answered());
    // After the late reply arrives, the same connection carries the next request.
    EXPECT_EQ(transport.sends(), 2);
    EXPECT_EQ(transport.connects(), 1);
}

TEST_F(PrivilegedHelperTest, DestroyingTheClientEndsItsConnectionAndFailsThePendingRequest)
{
    transport.setBehaviour(Behaviour::hold);
    EXPECT_TRUE(ask(10ms).empty());
    helper.reset();
    // reply returns false because no request is pending any more.
    EXPECT_FALSE(transport.reply(answerBlob())); // the ended connection already failed it
    EXPECT_TRUE(transport.lastConnection()->invalidated());
}

// An error — at once, or after the caller stopped waiting — or an unusable connection keeps
// the helper alone for 30 s.
TEST_F(PrivilegedHelperTest, FailuresBackOffFor30Seconds)
{
    struct Case {
        const char* name;
        Behaviour behaviour;
        bool errorAfterTimeout;
    };
    for (const Case& c : {Case{"rejected", Behaviour::reject, false}, Case{"late error", Behaviour::hold, true},
                          Case{"unusable", Behaviour::unusable, false}}) {
        SCOPED_TRACE(c.name);
        helper = std::make_unique<PrivilegedHelper>(registry, transport, clock);
        transport.setBehaviour(c.behaviour);
        // The short timeout keeps each case fast. In the late-error case the request is still
        // pending when ask returns.
        EXPECT_TRUE(ask(20ms).empty());
        if (c.errorAfterTimeout) {
            // The error arrives only after the caller gave up, yet it still starts the back-off.
            EXPECT_TRUE(transport.fail());
        }
        const int sends = transport.sends();

        transport.setBehaviour(Behaviour::answer, answerBlob());
        clock.advance(29.9);
        EXPECT_TRUE(ask().empty());
        // During the back-off, no request is sent even though the transport would now answer.
        EXPECT_EQ(transport.sends(), sends);
        clock.advance(0.1);
        EXPECT_TRUE(answered());
    }
}

TEST_F(PrivilegedHelperTest, StatusChangedDuringARequestEndsItsConnectionAndBacksOff)
{
    transport.setBehaviour(Behaviour::hold);
    EXPECT_TRUE(ask(20ms).empty());
    const auto first = transport.lastConnection();
    helper->statusChanged();
    EXPECT_TRUE(first->invalidated());
    // Ending the connection fails the held request at once.
    EXPECT_EQ(transport.pending(), 0);

    transport.setBehaviour(Behaviour::answer, answerBlob());
    EXPECT_TRUE(ask().empty()); // the pending request's error started a back-off
    clock.advance(30);
    EXPECT_TRUE(answered());
    // A second connection is opened, because the first was ended.
    EXPECT_EQ(transport.connects(), 2);
}

TEST_F(PrivilegedHelperTest, RequestNeverAnsweredOnAnOpenConnectionCountsAsFailedAfter10Seconds)
{
    transport.setBehaviour(Behaviour::hold);
    EXPECT_TRUE(ask(10ms).empty());
    const auto stalled = transport.lastConnection();
    // At 9.9 s the stalled request still counts as pending: the connection stays open and nothing
    // new is sent.
    clock.advance(9.9);
    EXPECT_TRUE(ask(10ms).empty());
    EXPECT_FALSE(stalled->invalidated());

    clock.advance(0.1);
    // At 10 s the next ask ends the stalled connection and counts it as failed. This ask sends
    // nothing itself.
    EXPECT_TRUE(ask(10ms).empty());
    EXPECT_TRUE(stalled->invalidated());
    EXPECT_EQ(transport.sends(), 1);

    transport.setBehaviour(Behaviour::answer, answerBlob());
    clock.advance(29.9);
    EXPECT_TRUE(ask().empty());
    clock.advance(0.1);
    // The back-off counts from the 10 s mark, so the answer comes 30 s later, on a second
    // connection.
    EXPECT_TRUE(answered());
    EXPECT_EQ(transport.connects(), 2);
}

TEST_F(PrivilegedHelperTest, StatusReadDoesNotBlockStatusChanged)
{
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    // The hook parks the status read inside the registry until release is set. The shared future
    // is copied into the hook.
    registry.onStatus = [&, released] {
        entered.set_value();
        released.wait();
    };
    auto request = std::async(std::launch::async, [&] { return ask(); });
    entered.get_future().wait();

    auto changed = std::async(std::launch::async, [&] { helper->statusChanged(); });
    // statusChanged must not wait for the parked status read to finish. If it did, this would time
    // out after 2 s.
    EXPECT_EQ(changed.wait_for(2s), std::future_status::ready);
    // Cleared before release so later reads don't hit the hook again, since a second set_value on
    // entered would throw.
    registry.onStatus = nullptr;
    release.set_value();
    EXPECT_TRUE(request.get().empty()); // read before the change: not trusted
    changed.wait();

    EXPECT_TRUE(answered());
    // The answered() request reads the status afresh, as the second read.
    EXPECT_EQ(registry.statusReads, 2);
}

TEST_F(PrivilegedHelperTest, RegistrationRereadsTheStatusOnlyWhenItSucceeded)
{
    EXPECT_TRUE(answered());
    registry.setError(QStringLiteral("Not authorized."));
    // A failed unregister returns the registry's error text. It leaves the cached status and the
    // connection as they were.
    EXPECT_EQ(helper->unregisterHelper(), QStringLiteral("Not authorized."));
    EXPECT_TRUE(answered());
    EXPECT_EQ(registry.statusReads, 1);
    EXPECT_EQ(transport.connects(), 1);

    registry.setError(std::nullopt);
    EXPECT_EQ(helper->unregisterHelper(), std::nullopt);
    // A successful unregister ends the connection, and the next request reads the status again.
    EXPECT_TRUE(transport.lastConnection()->invalidated());
    EXPECT_TRUE(ask().empty());
    EXPECT_EQ(registry.statusReads, 2);

    EXPECT_EQ(helper->registerHelper(), std::nullopt);
    EXPECT_TRUE(answered());
    // Registering rereads the status once more, and requests are answered again.
    EXPECT_EQ(registry.statusReads, 3);
}

TEST_F(PrivilegedHelperTest, SamplerFunctionAsksWithTheSamplerTimeout)
{
    transport.setBehaviour(Behaviour::hold);
    const auto function = helper->samplerFunction();
    const auto started = std::chrono::steady_clock::now();
    // With the transport holding, the call returns empty only after samplerTimeout. It must stay
    // under 2 s.
    EXPECT_TRUE(function(kPids).empty());
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, PrivilegedHelper::samplerTimeout);
    EXPECT_LT(waited, 2s);
}

} // namespace
} // namespace orvalis
