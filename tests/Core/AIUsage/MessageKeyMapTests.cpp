#include "app/Core/AIUsage/MessageKeyMap.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace orvalis {
namespace {

TEST(MessageKeyMap, KeepsEveryKeyOnceWithItsCountsThroughGrowthAndClearing)
{
    MessageKeyMap map;
    std::unordered_map<int64_t, qint64> reference;
    std::mt19937_64 random(3);
    // Zero, the extremes and keys differing only in their low or high bits, then many random ones.
    std::vector<int64_t> keys = {0, -1, INT64_MIN, INT64_MAX, 1, 2, 3, int64_t(1) << 62, int64_t(3) << 62};
    for (int i = 0; i < 50'000; ++i) keys.push_back(int64_t(random()));
    for (int round = 0; round < 2; ++round) {
        for (const int64_t key : keys) {
            ASSERT_EQ(map.find(key) != nullptr, reference.contains(key)) << key;
            const auto [counts, added] = map.insert(key);
            ASSERT_EQ(added, reference.emplace(key, key / 3).second) << key;
            if (added) counts->output = key / 3;
            ASSERT_EQ(map.find(key), counts);
        }
        EXPECT_EQ(map.size(), reference.size());
        // The counts written when a key came in survive every doubling of the table.
        for (const int64_t key : keys) {
            const auto [counts, added] = map.insert(key);
            EXPECT_FALSE(added);
            ASSERT_EQ(counts->output, reference.at(key)) << key;
        }
        map.clear();
        reference.clear();
        EXPECT_EQ(map.size(), 0u);
        EXPECT_EQ(map.find(0), nullptr);
        EXPECT_EQ(map.find(keys.back()), nullptr);
    }
    // A key added again after clearing starts from zero counts.
    map.insert(keys.back()).first->input = 9;
    map.clear();
    EXPECT_EQ(*map.insert(keys.back()).first, AIUsageCounts{});
}

} // namespace
} // namespace orvalis
