#include "app/Core/AIUsage/NeedleSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orvalis {
namespace {

using NeedleSearch::LineScan;
using NeedleSearch::NeedleSet;
using NeedleSearch::Width;

const Width allWidths[] = {Width::bytewise, Width::x32, Width::x64};

// What a scan must find, the plain way.
LineScan naive(const std::vector<std::string>& needles, std::string_view bytes)
{
    LineScan scan;
    scan.end = std::min(bytes.find('\n'), bytes.size());
    const std::string_view line = bytes.substr(0, scan.end);
    for (size_t index = 0; index < needles.size(); ++index) {
        const std::string& needle = needles[index];
        if (needle.size() < 2 || needle.find('\n') != std::string::npos) continue;
        if (const size_t at = line.find(needle); at != std::string_view::npos) scan.found[index] = at;
    }
    return scan;
}

NeedleSet setOf(const std::vector<std::string>& needles)
{
    switch (needles.size()) {
    case 1: return NeedleSet{needles[0]};
    case 2: return NeedleSet{needles[0], needles[1]};
    case 3: return NeedleSet{needles[0], needles[1], needles[2]};
    default: return NeedleSet{needles[0], needles[1], needles[2], needles[3]};
    }
}

TEST(NeedleSearch, EveryWidthAgreesWithANaiveSearch)
{
    // Sets with a shared anchor and several bytes after it, one whose needles share no two bytes,
    // one where a needle ends with the anchor, and needles that can never be found.
    const std::vector<std::vector<std::string>> sets = {
        {R"("type":"assistant")", R"("usage":{)", R"("id":"msg_)", R"("requestId":")"},
        {R"("type":"token_count")", R"("type":"turn_context")"},
        {"ab", "cd", ":{"},
        {R"(x":)", R"(":)", R"(":{")"},
        {R"("t)", "x", "", "a\n\""},
    };
    // A small alphabet makes near misses and anchors common.
    const std::string alphabet = "\"\":{typeacd_x\n ";
    std::mt19937 random(7);
    for (int round = 0; round < 4000; ++round) {
        const std::vector<std::string>& needles = sets[size_t(round) % sets.size()];
        std::string bytes(random() % 300, ' ');
        for (char& c : bytes) c = alphabet[random() % alphabet.size()];
        // Plant whole needles, some of them more than once.
        for (int plant = random() % 4; plant > 0 && !bytes.empty(); --plant) {
            const std::string& needle = needles[random() % needles.size()];
            bytes.insert(random() % bytes.size(), needle);
        }
        const NeedleSet set = setOf(needles);
        const LineScan expected = naive(needles, bytes);
        for (const Width width : allWidths)
            ASSERT_EQ(NeedleSearch::scanLine(set, bytes, width), expected) << "width " << int(width) << " in " << bytes;
    }
}

TEST(NeedleSearch, FindsFirstOccurrencesAndTheLineEndAtEveryPlaceOfALongLine)
{
    const std::vector<std::string> needles = {R"("usage":{)", R"("id":"msg_)"};
    const NeedleSet set = setOf(needles);
    for (size_t at = 0; at + needles[0].size() <= 200; ++at) {
        std::string bytes(200, 'u');
        bytes.replace(at, needles[0].size(), needles[0]);
        bytes += needles[0] + needles[1]; // later copies must not win
        const size_t feed = bytes.size();
        bytes += "\n" + needles[1];      // nor anything after the line feed
        for (const Width width : allWidths) {
            const LineScan scan = NeedleSearch::scanLine(set, bytes, width);
            EXPECT_EQ(scan.end, feed) << int(width);
            EXPECT_EQ(scan.found[0], at) << int(width);
            EXPECT_EQ(scan.found[1], feed - needles[1].size()) << int(width);
        }
    }
    EXPECT_EQ(NeedleSearch::scanLine(set, std::string(300, 'u')), (LineScan{300, {}}));
    EXPECT_EQ(NeedleSearch::scanLine(set, R"("usage":)"), (LineScan{8, {}})); // shorter than the needle
}

} // namespace
} // namespace orvalis
