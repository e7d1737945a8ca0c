#include "Helper/Daemon/HelperListener.h"
#include "Helper/Shared/Wire/HelperWire.h"
#include "tests/Helper/HelperTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvalis;
using namespace orvalis::test;

namespace {

const PeerExecutable theApp{"/usr/bin/Orvalis", {1, 2, 3}};

// A listener over socketpairs: each client() is a connection from a peer the test names.
class ListenerFixture : public ::testing::Test {
protected:
    FakeHelperClock clock;
    ScriptedPeers peers;
    EveryPidReader reader;
    HelperListener listener{-1, ClientRequirement{theApp.path, theApp.digest}, peers, clock, reader};
    std::vector<int> clientFds;

    ~ListenerFixture() override
    {
        for (const int fd : clientFds) ::close(fd);
    }

    // The client end of a new connection from `peer`, and whether the listener kept it.
    std::pair<int, bool> connect(const std::optional<PeerExecutable>& peer = theApp)
    {
        const auto pair = socketPair();
        clientFds.push_back(pair.client);
        if (peer) peers.peers[pair.server] = *peer;
        return {pair.client, listener.shouldAcceptNewConnection(pair.server)};
    }
};

std::vector<std::int32_t> pidRange(std::int32_t first, std::int32_t count)
{
    std::vector<std::int32_t> pids(static_cast<std::size_t>(count));
    std::iota(pids.begin(), pids.end(), first);
    return pids;
}

} // namespace

TEST_F(ListenerFixture, AnswersTheAppsRequestsInOrder)
{
    const auto [fd, kept] = connect();
    ASSERT_TRUE(kept);
    const auto acceptedAt = listener.lastRequest();
    clock.now += 5'000;
    listener.runOnce(0);
    EXPECT_EQ(listener.lastRequest(), acceptedAt); // a connection alone is no request

    // Two requests sent back to back come back as two replies, in order.
    ASSERT_TRUE(sendRequest(fd, {10, 0, -4, 11}));
    ASSERT_TRUE(sendRequest(fd, {12}));
    const auto first = awaitReply(listener, fd);
    const auto second = awaitReply(listener, fd);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 2u);
    EXPECT_EQ(first->at(11).footprint, 11u);
    EXPECT_EQ(second->size(), 1u);
    EXPECT_TRUE(second->contains(12));
    EXPECT_EQ(listener.lastRequest(), clock.now);
}

TEST_F(ListenerFixture, RefusesEveryPeerButThePinnedApp)
{
    const struct {
        const char* name;
        std::optional<PeerExecutable> peer;
    } cases[] = {
        {"foreign executable", PeerExecutable{"/usr/bin/python3", theApp.digest}},
        {"rebuilt app", PeerExecutable{theApp.path, {9, 9, 9}}},
        {"replaced while running", PeerExecutable{theApp.path + " (deleted)", theApp.digest}},
        {"unidentifiable peer", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto [fd, kept] = connect(test.peer);
        EXPECT_FALSE(kept);
        char byte = 0;
        EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0); // closed at once
    }
    EXPECT_EQ(listener.connectionCount(), 0u);
}

TEST(HelperListener, WithoutARequirementRefusesEveryone)
{
    FakeHelperClock clock;
    ScriptedPeers peers;
    EveryPidReader reader;
    HelperListener listener(-1, std::nullopt, peers, clock, reader);
    const auto pair = socketPair();
    peers.peers[pair.server] = theApp;
    EXPECT_FALSE(listener.shouldAcceptNewConnection(pair.server));
    ::close(pair.client);
}

TEST_F(ListenerFixture, MalformedInputClosesOnlyItsOwnConnection)
{
    const auto [bystander, keptBystander] = connect();
    ASSERT_TRUE(keptBystander);

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool thenClose;
    } cases[] = {
        {"nothing, then end of stream", {}, true},
        {"7 bytes, then end of stream", std::vector<std::uint8_t>(7, 0x52), true},
        {"a 4 GiB length", rawHeader(HelperWire::rusageMagic, 0xffffffffu), false},
        {"a length of no whole pids", rawHeader(HelperWire::rusageMagic, 10), false},
        {"a wrong method", rawHeader(0x12345678, 4), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto [fd, kept] = connect();
        ASSERT_TRUE(kept);
        if (!test.bytes.empty()) {
            ASSERT_TRUE(HelperWire::writeMessage(fd, test.bytes));
        }
        if (test.thenClose) ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(closedByHelper(listener, fd));
        EXPECT_EQ(listener.connectionCount(), 1u);
    }
    ASSERT_TRUE(sendRequest(bystander, {77}));
    const auto reply = awaitReply(listener, bystander);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->contains(77));
}

TEST_F(ListenerFixture, AnswersAtMostTheFirst8192Pids)
{
    const auto [fd, kept] = connect();
    ASSERT_TRUE(kept);
    ASSERT_TRUE(sendRequest(fd, pidRange(1, 10'000)));
    const auto reply = awaitReply(listener, fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 8192u);
    EXPECT_TRUE(reply->contains(8192));
    EXPECT_FALSE(reply->contains(8193));
}

TEST_F(ListenerFixture, StalledPeersLoseTheirSlotWithoutHoldingUpOthers)
{
    // One peer stops halfway through a request, another never reads its (large) reply.
    const auto [halfway, keptHalfway] = connect();
    const auto [deaf, keptDeaf] = connect();
    const auto [prompt, keptPrompt] = connect();
    ASSERT_TRUE(keptHalfway && keptDeaf && keptPrompt);
    const auto request = HelperWire::encodeRequest(pidRange(1, 100));
    ASSERT_TRUE(HelperWire::writeMessage(halfway, std::span(request).first(20)));
    ASSERT_TRUE(sendRequest(deaf, pidRange(1, 8192)));
    for (int i = 0; i < 5; ++i) listener.runOnce(5);

    clock.now += HelperConnection::messageTimeoutMs - 1;
    ASSERT_TRUE(sendRequest(prompt, {5}));
    EXPECT_TRUE(awaitReply(listener, prompt));
    EXPECT_EQ(listener.connectionCount(), 3u);

    clock.now += 1;
    listener.runOnce(0);
    EXPECT_EQ(listener.connectionCount(), 1u);
    EXPECT_TRUE(closedByHelper(listener, halfway));
    ASSERT_TRUE(sendRequest(prompt, {6}));
    EXPECT_TRUE(awaitReply(listener, prompt));
}

TEST_F(ListenerFixture, CapsTheNumberOfConnections)
{
    for (std::size_t i = 0; i < HelperListener::maxConnections; ++i) ASSERT_TRUE(connect().second);
    EXPECT_FALSE(connect().second);
    ::close(clientFds.front());
    clientFds.erase(clientFds.begin());
    for (int i = 0; i < 5; ++i) listener.runOnce(5);
    EXPECT_TRUE(connect().second);
}

TEST(HelperListener, ExitsAtTheFirstCheckMoreThanAMinuteAfterTheLastRequest)
{
    // Checks come 20 s after start and every 20 s after; a request at `requestAt` seconds.
    const struct {
        std::optional<int> requestAt;
        int exitsAt;
    } cases[] = {
        {std::nullopt, 80}, // at 60 s exactly it stays
        {19, 80},           // 61 s idle at the 80-s check
        {20, 100},          // 60 s idle at the 80-s check: not yet
        {59, 120},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.requestAt.value_or(-1));
        FakeHelperClock clock;
        ScriptedPeers peers;
        EveryPidReader reader;
        HelperListener listener(-1, ClientRequirement{theApp.path, theApp.digest}, peers, clock, reader);
        listener.exitWhenIdle();
        const std::int64_t start = clock.now;

        // A connection that never asks anything does not keep the helper alive.
        const auto silent = socketPair();
        peers.peers[silent.server] = theApp;
        ASSERT_TRUE(listener.shouldAcceptNewConnection(silent.server));
        const auto asking = socketPair();
        peers.peers[asking.server] = theApp;
        ASSERT_TRUE(listener.shouldAcceptNewConnection(asking.server));

        std::optional<int> exitedAt;
        for (int second = 1; second <= 130 && !exitedAt; ++second) {
            clock.now = start + second * 1000;
            if (test.requestAt == second) {
                ASSERT_TRUE(sendRequest(asking.client, {1}));
                ASSERT_TRUE(awaitReply(listener, asking.client));
            }
            if (const auto status = listener.runOnce(0)) {
                EXPECT_EQ(*status, 0);
                exitedAt = second;
            }
        }
        EXPECT_EQ(exitedAt, test.exitsAt);
        ::close(silent.client);
        ::close(asking.client);
    }
}
