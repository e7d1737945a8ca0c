#include "Helper/Daemon/RequestFrameReader.h"
#include "tests/Helper/HelperTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace orvalis;
using orvalis::test::rawHeader;
using Progress = RequestFrameReader::Progress;

namespace {

// Feeds `bytes` in chunks of at most `chunk`, as reads of a socket would deliver them; stops at
// the first complete or malformed message and reports how many bytes it took.
Progress feed(RequestFrameReader& reader, std::span<const std::uint8_t> bytes, std::size_t chunk, std::size_t& used)
{
    used = 0;
    auto progress = reader.progress();
    while (progress == Progress::incomplete && used < bytes.size()) {
        const auto space = reader.space();
        const auto count = std::min({chunk, space.size(), bytes.size() - used});
        std::memcpy(space.data(), bytes.data() + used, count);
        used += count;
        progress = reader.advance(count);
    }
    return progress;
}

} // namespace

TEST(RequestFrameReader, AssemblesRequestsWhateverTheChunking)
{
    const std::vector<std::int32_t> first{1, -1, 70000};
    const std::vector<std::int32_t> second{};
    auto stream = HelperWire::encodeRequest(first);
    const auto next = HelperWire::encodeRequest(second);
    stream.insert(stream.end(), next.begin(), next.end());

    for (const std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(8), stream.size()}) {
        SCOPED_TRACE(chunk);
        RequestFrameReader reader;
        std::size_t used = 0;
        ASSERT_EQ(feed(reader, stream, chunk, used), Progress::complete);
        // Only the first message is taken; the next stays unread until this one is answered.
        EXPECT_EQ(used, 8u + 12u);
        EXPECT_TRUE(reader.space().empty());
        EXPECT_EQ(reader.takeRequest(), first);
        EXPECT_FALSE(reader.midMessage());

        std::size_t rest = 0;
        ASSERT_EQ(feed(reader, std::span(stream).subspan(used), chunk, rest), Progress::complete);
        EXPECT_EQ(rest, 8u);
        EXPECT_EQ(reader.takeRequest(), second);
    }
}

TEST(RequestFrameReader, RefusesBadHeadersBeforeReadingAPayload)
{
    const struct {
        const char* name;
        std::uint32_t magic;
        std::uint32_t length;
    } cases[] = {
        {"4 GiB length", HelperWire::rusageMagic, 0xffffffffu},
        {"over the request limit", HelperWire::rusageMagic, HelperWire::maxRequestBytes + 4},
        {"no whole number of pids", HelperWire::rusageMagic, 6},
        {"another method", HelperWire::rusageMagic + 1, 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        RequestFrameReader reader;
        std::size_t used = 0;
        EXPECT_EQ(feed(reader, rawHeader(test.magic, test.length), 8, used), Progress::malformed);
        EXPECT_TRUE(reader.space().empty());
        // A malformed stream stays malformed: the connection is to be closed, not resynchronised.
        EXPECT_TRUE(reader.takeRequest().empty());
        EXPECT_EQ(reader.progress(), Progress::malformed);
    }
}

TEST(RequestFrameReader, PartialMessagesAreMidMessage)
{
    RequestFrameReader reader;
    const auto message = HelperWire::encodeRequest(std::vector<std::int32_t>{42});
    EXPECT_FALSE(reader.midMessage());
    std::size_t used = 0;
    EXPECT_EQ(feed(reader, std::span(message).first(7), 7, used), Progress::incomplete);
    EXPECT_TRUE(reader.midMessage());
    EXPECT_EQ(feed(reader, std::span(message).subspan(7, 2), 2, used), Progress::incomplete);
    EXPECT_TRUE(reader.midMessage()); // header done, payload partly there
    EXPECT_EQ(reader.space().size(), 3u);
}
