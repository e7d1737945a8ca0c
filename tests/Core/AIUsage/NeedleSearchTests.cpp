#include "app/Core/AIUsage/NeedleSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace orvalis {
namespace {

std::optional<size_t> naive(std::string_view needle, std::string_view line)
{
    if (needle.size() < 2) return std::nullopt;
    const size_t at = line.find(needle);
    return at == std::string_view::npos ? std::nullopt : std::optional<size_t>(at);
}

TEST(NeedleSearch, AgreesWithANaiveSearchEverywhere)
{
    // A small alphabet makes near misses of the first two bytes common.
    std::mt19937 random(7);
    const std::string alphabet = R"("typ:a)";
    const std::string needles[] = {R"("type":"assistant")", R"("t)", R"(""")", R"(:a")", "x", ""};
    for (int round = 0; round < 3000; ++round) {
        std::string line(random() % 80, ' ');
        for (char& c : line) c = alphabet[random() % alphabet.size()];
        if (round % 3 == 0 && line.size() > 20) line.replace(random() % (line.size() - 18), 18, needles[0]);
        for (const std::string& needle : needles) {
            ASSERT_EQ(NeedleSearch::find(needle, line), naive(needle, line)) << needle << " in " << line;
            ASSERT_EQ(NeedleSearch::findNarrow(needle, line), naive(needle, line)) << needle << " in " << line;
            ASSERT_EQ(NeedleSearch::findPortable(needle, line), naive(needle, line)) << needle << " in " << line;
        }
    }
}

TEST(NeedleSearch, FindsTheFirstOccurrenceAtEveryPlaceInALongLine)
{
    const std::string needle = R"("usage":{)";
    for (size_t at = 0; at + needle.size() <= 70; ++at) {
        std::string line(70, 'u');
        line.replace(at, needle.size(), needle);
        line += needle; // a later copy must not win
        EXPECT_EQ(NeedleSearch::find(needle, line), at);
        EXPECT_EQ(NeedleSearch::findNarrow(needle, line), at);
    }
    EXPECT_EQ(NeedleSearch::find(needle, std::string(100, 'u')), std::nullopt);
    EXPECT_EQ(NeedleSearch::find(needle, R"("usage":)"), std::nullopt); // longer than the line
}

} // namespace
} // namespace orvalis
