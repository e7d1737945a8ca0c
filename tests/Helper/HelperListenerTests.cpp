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

const PeerProcess theApp{"/usr/bin/Orvalis", {1, 2, 3, 4}, 77, false, false};
const ClientRequirement theRequirement{theApp.executable, theApp.file, {}};

// A listener over socketpairs: each client() is a connection from a peer the test names.
class ListenerFixture : public ::testing::Test {
protected:
    FakeHelperClock clock;
    ScriptedPeers peers;
    EveryPidReader reader;
    HelperListener listener{-1, theRequirement, peers, clock, reader};
    std::vector<int> clientFds;

    ~ListenerFixture() override
    {
        for (const int fd : clientFds) ::close(fd);
    }

    struct Connection {
        int client;
        int server; // also the scripted peer's pid
        bool kept;
    };

    // A new connection from `peer` of account `uid`, and whether the listener kept it.
    Connection open(const std::optional<PeerProcess>& peer = theApp, std::uint32_t uid = 1000)
    {
        const auto pair = socketPair();
        clientFds.push_back(pair.client);
        if (peer) peers.peers[pair.server] = {*peer, uid};
        return {pair.client, pair.server, listener.shouldAcceptNewConnection(pair.server)};
    }

    std::pair<int, bool> connect(const std::optional<PeerProcess>& peer = theApp, std::uint32_t uid = 1000)
    {
        const auto connection = open(peer, uid);
        return {connection.client, connection.kept};
    }
};

// A listener with its idle check armed at `start`.
struct IdleListener {
    FakeHelperClock clock;
    ScriptedPeers peers;
    EveryPidReader reader;
    HelperListener listener{-1, theRequirement, peers, clock, reader};
    std::int64_t start = clock.now;

    IdleListener() { listener.exitWhenIdle(); }

    // Hands the listener the server end of `pair`, from the app; whether it kept it.
    bool admit(const SocketPair& pair)
    {
        peers.peers[pair.server] = {theApp};
        return listener.shouldAcceptNewConnection(pair.server);
    }
};

PeerProcess changed(const std::function<void(PeerProcess&)>& change)
{
    PeerProcess process = theApp;
    change(process);
    return process;
}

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
        std::optional<PeerProcess> peer;
    } cases[] = {
        {"foreign executable", changed([](PeerProcess& p) { p.executable = "/usr/bin/python3"; })},
        {"another file at the pinned path", changed([](PeerProcess& p) { p.file.inode = 9; })},
        {"the pinned file written since", changed([](PeerProcess& p) { p.file.modifiedNs += 1; })},
        {"replaced while running", changed([](PeerProcess& p) { p.executable += " (deleted)"; })},
        {"under a tracer", changed([](PeerProcess& p) { p.traced = true; })},
        {"with loader variables", changed([](PeerProcess& p) { p.loaderOverrides = true; })},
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
    peers.peers[pair.server] = {theApp};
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

TEST_F(ListenerFixture, CapsConnectionsInAllAndPerAccount)
{
    // Eight accounts with four connections each fill every slot.
    for (std::uint32_t uid = 1000; uid < 1008; ++uid) {
        for (std::size_t i = 0; i < HelperListener::maxConnectionsPerUser; ++i) ASSERT_TRUE(connect(theApp, uid).second);
        EXPECT_FALSE(connect(theApp, uid).second);
    }
    EXPECT_EQ(listener.connectionCount(), HelperListener::maxConnections);

    // A ninth account is still served: it takes a place of an account holding the most.
    // An unknown peer of a new account makes no room.
    EXPECT_FALSE(connect(std::nullopt, 2001).second);
    EXPECT_EQ(listener.connectionCount(), HelperListener::maxConnections);
    const auto [ninth, kept] = connect(theApp, 2000);
    ASSERT_TRUE(kept);
    EXPECT_EQ(listener.connectionCount(), HelperListener::maxConnections);
    ASSERT_TRUE(sendRequest(ninth, {7}));
    EXPECT_TRUE(awaitReply(listener, ninth));
    EXPECT_TRUE(closedByHelper(listener, clientFds[0])) << "the oldest one of the largest account";

    // Now every account holds some: a second from the ninth, or from a full one, is refused.
    EXPECT_FALSE(connect(theApp, 2000).second);
    EXPECT_FALSE(connect(theApp, 1001).second);
    // The account that lost a place may come back to it only when one frees.
    EXPECT_FALSE(connect(theApp, 1000).second);
    ::close(ninth);
    for (int i = 0; i < 5; ++i) listener.runOnce(5);
    EXPECT_TRUE(connect(theApp, 1000).second);
}

TEST_F(ListenerFixture, SilentConnectionsOfOneAccountLockOutNoOne)
{
    const std::int64_t start = clock.now;
    for (std::size_t i = 0; i < HelperListener::maxConnections; ++i) connect(theApp, 1000);
    EXPECT_EQ(listener.connectionCount(), HelperListener::maxConnectionsPerUser);

    // Another account is served at once.
    clock.now = start + 1'000;
    const auto [genuine, kept] = connect(theApp, 1001);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(sendRequest(genuine, {42}));
    EXPECT_TRUE(awaitReply(listener, genuine));

    // The silent ones go when their wait runs out, and their account is served again.
    clock.now = start + HelperConnection::idleTimeoutMs - 1;
    listener.runOnce(0);
    EXPECT_EQ(listener.connectionCount(), HelperListener::maxConnectionsPerUser + 1);
    clock.now = start + HelperConnection::idleTimeoutMs;
    listener.runOnce(0);
    EXPECT_EQ(listener.connectionCount(), 1u);
    const auto [again, keptAgain] = connect(theApp, 1000);
    ASSERT_TRUE(keptAgain);
    ASSERT_TRUE(sendRequest(again, {43}));
    EXPECT_TRUE(awaitReply(listener, again));
}

TEST_F(ListenerFixture, ChecksThePeerAgainAtEveryRequest)
{
    const struct {
        const char* name;
        std::optional<PeerProcess> later;
    } cases[] = {
        {"unchanged", theApp},
        {"ended", std::nullopt},
        {"pid now another process", changed([](PeerProcess& p) { p.startTime += 1; })},
        {"ran another program", changed([](PeerProcess& p) { p.executable = "/usr/bin/python3"; })},
        {"came under a tracer", changed([](PeerProcess& p) { p.traced = true; })},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto connection = open();
        ASSERT_TRUE(connection.kept);
        ASSERT_TRUE(sendRequest(connection.client, {1}));
        ASSERT_TRUE(awaitReply(listener, connection.client));

        if (test.later) peers.peers[connection.server].process = *test.later;
        else peers.peers.erase(connection.server);
        ASSERT_TRUE(sendRequest(connection.client, {2}));
        if (test.later == theApp) {
            EXPECT_TRUE(awaitReply(listener, connection.client));
        } else {
            EXPECT_TRUE(closedByHelper(listener, connection.client)); // unanswered
        }
        ::shutdown(connection.client, SHUT_RDWR);
        for (int i = 0; i < 5; ++i) listener.runOnce(5);
    }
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
        IdleListener idle;
        // A connection that never asks anything does not keep the helper alive.
        const auto silent = socketPair();
        ASSERT_TRUE(idle.admit(silent));
        const auto asking = socketPair();

        std::optional<int> exitedAt;
        for (int second = 1; second <= 130 && !exitedAt; ++second) {
            idle.clock.now = idle.start + second * 1000;
            if (test.requestAt == second) {
                ASSERT_TRUE(idle.admit(asking));
                ASSERT_TRUE(sendRequest(asking.client, {1}));
                ASSERT_TRUE(awaitReply(idle.listener, asking.client));
            }
            if (const auto status = idle.listener.runOnce(0)) {
                EXPECT_EQ(*status, 0);
                exitedAt = second;
            }
        }
        EXPECT_EQ(exitedAt, test.exitsAt);
        ::close(silent.client);
        ::close(asking.client);
        if (!test.requestAt) ::close(asking.server);
    }
}

TEST(HelperListener, NeverExitsUnderARequestItHasNotAnswered)
{
    IdleListener idle;
    auto& clock = idle.clock;
    auto& listener = idle.listener;
    const std::int64_t start = idle.start;
    const auto pair = socketPair();
    ASSERT_TRUE(idle.admit(pair));
    const auto request = HelperWire::encodeRequest(std::vector<std::int32_t>{7});

    // After a long stall, a whole request waits when the idle check comes due.
    ASSERT_TRUE(HelperWire::writeMessage(pair.client, request));
    clock.now = start + 80'000;
    EXPECT_EQ(listener.runOnce(0), std::nullopt);
    const auto reply = awaitReply(listener, pair.client);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->contains(7));

    // Only the 8-byte header has come when the check finds the helper idle: it stays, and
    // answers once the rest arrives.
    clock.now = start + 159'000;
    ASSERT_TRUE(HelperWire::writeMessage(pair.client, std::span(request).first(8)));
    EXPECT_EQ(listener.runOnce(0), std::nullopt);
    clock.now = start + 160'000;
    EXPECT_EQ(listener.runOnce(0), std::nullopt);
    ASSERT_TRUE(HelperWire::writeMessage(pair.client, std::span(request).subspan(8)));
    ASSERT_TRUE(awaitReply(listener, pair.client));

    // A header whose request never completes holds the helper only until its message deadline.
    clock.now = start + 240'000;
    ASSERT_TRUE(HelperWire::writeMessage(pair.client, std::span(request).first(8)));
    EXPECT_EQ(listener.runOnce(0), std::nullopt);
    clock.now += HelperConnection::messageTimeoutMs;
    EXPECT_EQ(listener.runOnce(0), std::nullopt);
    EXPECT_EQ(listener.connectionCount(), 0u);
    clock.now = start + 260'000;
    EXPECT_EQ(listener.runOnce(0), 0);
    ::close(pair.client);
}
