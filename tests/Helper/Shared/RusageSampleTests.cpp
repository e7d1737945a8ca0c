/*
 * Tests the binary form of a pid-to-sample map: each entry is a 56-byte record of seven
 * little-endian 64-bit words, the pid widened without sign and then the six sample fields in
 * order. decode accepts only a blob whose length is a whole number of records and otherwise
 * returns an empty map; a repeated pid keeps its later record.
 */
#include "Helper/Shared/Rusage/RusageSample.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvalis;

namespace {

// Builds one raw record with word0 as the pid word and fill to fill + 5 as the six fields, so
// footprint is fill, cpuTime fill + 1 and start fill + 5; each word goes low byte first.
std::vector<std::uint8_t> record(std::uint64_t word0, std::uint64_t fill)
{
    std::vector<std::uint8_t> bytes;
    const std::uint64_t words[] = {word0, fill, fill + 1, fill + 2, fill + 3, fill + 4, fill + 5};
    for (auto word : words)
        for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    return bytes;
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(RusageSample, EncodesLittleEndianWordsWithTheZeroExtendedPid)
{
    const RusageMap map{{-2, RusageSample{0x0102030405060708, 2, 3, 4, 5, 6}}};
    const auto blob = RusageSample::encode(map);
    ASSERT_EQ(blob.size(), 56u);
    // -2 as its 32-bit pattern, high half zero.
    const std::vector<std::uint8_t> pidWord{0xfe, 0xff, 0xff, 0xff, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.begin() + 8), pidWord);
    const std::vector<std::uint8_t> footprintWord{8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<std::uint8_t>(blob.begin() + 8, blob.begin() + 16), footprintWord);
    // Offset 48 is the low byte of the seventh word, start, which holds 6.
    EXPECT_EQ(blob[48], 6);
    EXPECT_EQ(RusageSample::decode(blob), map);
}

TEST(RusageSample, DecodesOnlyWholeRecords)
{
    const auto one = record(7, 100);
    const auto two = concat(one, record(8, 200));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> blob;
        std::size_t entries;
    };
    // Any length that is not a multiple of 56 gives an empty map even when whole records come
    // first, as the 57- and 111-byte cases show; two records of the same pid give one entry.
    const Case cases[] = {
        {"empty", {}, 0},
        {"55 bytes", std::vector<std::uint8_t>(one.begin(), one.end() - 1), 0},
        {"57 bytes", concat(one, {0}), 0},
        {"111 bytes", std::vector<std::uint8_t>(two.begin(), two.end() - 1), 0},
        {"112 bytes", two, 2},
        {"112 bytes, same pid", concat(record(7, 100), record(7, 300)), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RusageSample::decode(c.blob).size(), c.entries);
    }
    // The second record has fill 200, so its cpuTime is 201.
    EXPECT_EQ(RusageSample::decode(two).at(8).cpuTime, 201u);
    // The later record of a repeated pid wins.
    EXPECT_EQ(RusageSample::decode(concat(record(7, 100), record(7, 300))).at(7).footprint, 300u);
}

TEST(RusageSample, IgnoresTheHighHalfOfThePidWord)
{
    // The pid word (1 << 32) | 5 decodes to pid 5, and start is 10 + 5 = 15.
    const auto map = RusageSample::decode(record((1ull << 32) | 5, 10));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, 5);
    EXPECT_EQ(map.begin()->second.start, 15u);
}

TEST(RusageSample, EmptyMapIsAnEmptyBlob)
{
    EXPECT_TRUE(RusageSample::encode({}).empty());
}

TEST(RusageSample, RandomMapRoundTrips)
{
    // The fixed seed makes the 500 pids and samples the same on every run; repeated pids
    // overwrite, so the size check uses the map's own size.
    std::mt19937_64 random(20240611);
    RusageMap map;
    for (int i = 0; i < 500; ++i) {
        const auto pid = static_cast<std::int32_t>(random());
        map[pid] = RusageSample{random(), random(), random(), random(), random(), random()};
    }
    const auto blob = RusageSample::encode(map);
    EXPECT_EQ(blob.size(), map.size() * RusageSample::recordSize);
    EXPECT_EQ(RusageSample::decode(blob), map);
}
