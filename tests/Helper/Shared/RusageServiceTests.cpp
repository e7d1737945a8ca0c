/*
 * Tests the rusage service and the wire protocol that carries it between a client and the helper.
 * The service calls its onRequest callback, reads each positive pid through a UsageReader and
 * hands one encoded blob to its reply callback; a scripted reader records which pids it was asked
 * for. The wire tests check the eight-byte header of magic and length, the size limits on requests
 * and replies, and a live server on one end of a socket pair that answers, closes or waits
 * according to the bytes it receives.
 */
#include "Helper/Shared/Rusage/RusageService.h"
#include "Helper/Shared/Wire/HelperWire.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace orvalis;

namespace {

// Every pid below 100000 is readable except the "vanished" ones; the sample carries the pid.
class ScriptedReader final : public UsageReader {
public:
    // Pids in this set give no sample, as if the process had gone.
    std::set<std::int32_t> vanished;
    // Mutable because sample is const; it records every pid in call order, duplicates included.
    mutable std::vector<std::int32_t> asked;

    std::optional<RusageSample> sample(std::int32_t pid) const override
    {
        asked.push_back(pid);
        if (vanished.count(pid)) return std::nullopt;
        // footprint of pid * 10 shows which pid a sample came from: pid 7 gives 70.
        return RusageSample{.footprint = std::uint64_t(pid) * 10};
    }
};

struct Answer {
    int replies = 0;
    RusageMap samples;
    std::size_t blobSize = 0;
};

// Runs one request and keeps how often the reply callback ran, the blob's size and the decoded
// map.
Answer ask(const RusageService& service, const std::vector<std::int32_t>& pids)
{
    Answer answer;
    service.rusage(pids, [&](std::vector<std::uint8_t> blob) {
        ++answer.replies;
        answer.blobSize = blob.size();
        answer.samples = RusageSample::decode(blob);
    });
    return answer;
}

} // namespace

TEST(RusageService, CallsOnRequestFirstAndRepliesOnce)
{
    ScriptedReader reader;
    std::vector<std::string> events;
    // The callback logs "late" if any pid was read before it ran, so a single "request" shows it
    // ran once and first.
    const RusageService service([&] { events.push_back(reader.asked.empty() ? "request" : "late"); }, reader);
    const auto answer = ask(service, {5, 0, -1, 7, 5});
    EXPECT_EQ(events, std::vector<std::string>{"request"});
    EXPECT_EQ(answer.replies, 1);
    // 0 and -1 are skipped, and the duplicate 5 is read twice yet holds one map entry, leaving two
    // entries.
    EXPECT_EQ(reader.asked, (std::vector<std::int32_t>{5, 7, 5})); // 0 and -1 never read
    ASSERT_EQ(answer.samples.size(), 2u);
    EXPECT_EQ(answer.samples.at(7).footprint, 70u);
}

TEST(RusageService, AnswersAtMostTheFirst8192Pids)
{
    ScriptedReader reader;
    const RusageService service([] {}, reader);
    // Pids 1 to 10000 are all readable, so only the cap decides: 8192 is the last answered and
    // 8193 is not.
    std::vector<std::int32_t> pids(10000);
    std::iota(pids.begin(), pids.end(), 1);
    const auto answer = ask(service, pids);
    EXPECT_EQ(answer.samples.size(), 8192u);
    EXPECT_TRUE(answer.samples.count(8192));
    EXPECT_FALSE(answer.samples.count(8193));
}

TEST(RusageService, NothingReadableIsAnEmptyBlobOnce)
{
    ScriptedReader reader;
    reader.vanished = {11, 12};
    const RusageService service([] {}, reader);
    // Both an all-vanished list and an empty list still get exactly one reply, with an empty blob.
    for (const auto& pids : {std::vector<std::int32_t>{11, 12}, std::vector<std::int32_t>{}}) {
        const auto answer = ask(service, pids);
        EXPECT_EQ(answer.replies, 1);
        EXPECT_EQ(answer.blobSize, 0u);
    }
}

TEST(RusageService, DefaultReaderReadsThisProcess)
{
    // Without a reader argument the service reads real processes, so this process's own pid must
    // give a sample.
    const RusageService service([] {});
    const auto answer = ask(service, {getpid()});
    EXPECT_EQ(answer.samples.size(), 1u);
}

// --- wire format ---

TEST(HelperWire, HeaderChecks)
{
    using HelperWire::Message;
    // Builds a header as two little-endian 32-bit words, magic and then payload length.
    const auto header = [](std::uint32_t magic, std::uint32_t length) {
        std::vector<std::uint8_t> bytes;
        for (auto word : {magic, length})
            for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(word >> (8 * i)));
        return bytes;
    };
    const auto magic = HelperWire::rusageMagic;
    struct Case {
        std::vector<std::uint8_t> bytes;
        Message kind;
        std::optional<std::uint32_t> length;
    };
    // Request lengths are counted in four-byte pids up to 1 MiB, so 1 << 20 passes while four
    // bytes more, or 6, fails; reply lengths may reach 8192 records of 56 bytes and need not be
    // whole records; a wrong magic or under eight bytes fails.
    const Case cases[] = {
        {header(magic, 8), Message::request, 8},
        {header(magic, 0), Message::request, 0},
        {header(magic, 1u << 20), Message::request, 1u << 20},
        {header(magic, (1u << 20) + 4), Message::request, std::nullopt},
        {header(magic, 6), Message::request, std::nullopt}, // no whole number of pids
        {header(magic, 0xffffffff), Message::request, std::nullopt},
        {header(magic, 8192 * 56), Message::reply, 8192 * 56},
        {header(magic, 8192 * 56 + 1), Message::reply, std::nullopt},
        {header(magic, 55), Message::reply, 55}, // left to the blob decoder: an empty map
        {header(magic + 1, 8), Message::request, std::nullopt},
        {std::vector<std::uint8_t>(7, 0), Message::request, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelperWire::decodeHeader(c.bytes, c.kind), c.length);
    }
    const auto encoded = HelperWire::encodeHeader(16);
    EXPECT_EQ(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), header(magic, 16));
}

TEST(HelperWire, RequestRoundTripAndCap)
{
    // Negative values and the int32 extremes show the four-byte pid form keeps the sign.
    const std::vector<std::int32_t> pids{1, -1, 0x7fffffff, -2147483647 - 1};
    const auto message = HelperWire::encodeRequest(pids);
    ASSERT_EQ(message.size(), 8u + 16u);
    EXPECT_EQ(HelperWire::decodeHeader(std::span(message).first(8), HelperWire::Message::request), 16u);
    EXPECT_EQ(HelperWire::decodeRequestPayload(std::span(message).subspan(8)), pids);
    // Five bytes is not a whole number of pids.
    EXPECT_EQ(HelperWire::decodeRequestPayload(std::vector<std::uint8_t>(5)), std::nullopt);

    // 1 << 18 pids of four bytes fill the 1 MiB limit exactly, so the 10 extra pids are dropped
    // rather than the request refused.
    const std::vector<std::int32_t> tooMany((1u << 18) + 10, 3);
    EXPECT_EQ(HelperWire::encodeRequest(tooMany).size(), 8u + (1u << 20));
    // One record past 8192 gives no reply message at all.
    EXPECT_EQ(HelperWire::encodeReply(std::vector<std::uint8_t>(8192 * 56 + 56)), std::nullopt);
}

class HelperConnection : public testing::Test {
protected:
    // The server thread serves fds[1] until the connection ends, then closes its end.
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        server = std::thread([this] {
            HelperWire::serveConnection(fds[1], service);
            close(fds[1]);
        });
    }
    void TearDown() override
    {
        // Shutting down the client's end ends the server's loop even while it waits for bytes, so
        // join can return.
        shutdown(fds[0], SHUT_RDWR);
        server.join();
        close(fds[0]);
    }

    // True when the server closed the connection.
    bool serverClosed()
    {
        std::uint8_t byte;
        // Unread bytes make the close a reset rather than an end of stream.
        return read(fds[0], &byte, 1) <= 0;
    }

    ScriptedReader reader;
    int requests = 0;
    // Declared after reader, so it is built with a live reader; requests counts calls to
    // onRequest.
    RusageService service{[this] { ++requests; }, reader};
    int fds[2] = {-1, -1};
    std::thread server;
};

TEST_F(HelperConnection, AnswersEachRequestOnTheSameConnection)
{
    reader.vanished = {9};
    for (int round = 0; round < 2; ++round) {
        // Pid 9 has vanished, so each reply holds only pid 4 with footprint 40; two rounds on one
        // socket show the connection stays open after an answer.
        ASSERT_TRUE(HelperWire::writeMessage(fds[0], HelperWire::encodeRequest(std::vector<std::int32_t>{4, 9})));
        const auto payload = HelperWire::readMessage(fds[0], HelperWire::Message::reply, 5000);
        ASSERT_TRUE(payload);
        const auto samples = RusageSample::decode(*payload);
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_EQ(samples.at(4).footprint, 40u);
    }
    EXPECT_EQ(requests, 2);
}

TEST_F(HelperConnection, BadHeaderClosesTheConnectionUnanswered)
{
    auto message = HelperWire::encodeRequest(std::vector<std::int32_t>{4});
    // Bytes 4 to 7 are the length, now 0xffffffff.
    message[4] = 0xff; // length far over the limit
    message[5] = message[6] = message[7] = 0xff;
    ASSERT_TRUE(HelperWire::writeMessage(fds[0], message));
    EXPECT_TRUE(serverClosed());
    // No request was counted, so the service never ran for the refused header.
    EXPECT_EQ(requests, 0);
}

TEST_F(HelperConnection, ClientTimesOutWithoutAnAnswer)
{
    // Half a header: the server waits for the rest, the client gives up after its limit.
    const auto message = HelperWire::encodeRequest(std::vector<std::int32_t>{4});
    // TearDown's shutdown later frees the server still waiting for the rest of the header.
    ASSERT_TRUE(HelperWire::writeMessage(fds[0], std::span(message).first(4)));
    EXPECT_EQ(HelperWire::readMessage(fds[0], HelperWire::Message::reply, 50), std::nullopt);
}
