/*
 * Checks MessageKeySet against std::unordered_set over edge keys and fifty thousand seeded random
 * ones. The check runs twice with a clear in between, so a cleared set must act like a new one.
 * insert() must report a new key exactly as the reference's second does.
 */
#include "app/Core/AIUsage/MessageKeySet.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

namespace orvalis {
namespace {

TEST(MessageKeySet, KeepsEveryKeyOnceThroughGrowthAndClearing)
{
    MessageKeySet set;
    std::unordered_set<int64_t> reference;
    std::mt19937_64 random(3);
    // Zero, the extremes and keys differing only in their low or high bits, then many random ones.
    std::vector<int64_t> keys = {0, -1, INT64_MIN, INT64_MAX, 1, 2, 3, int64_t(1) << 62, int64_t(3) << 62};
    for (int i = 0; i < 50'000; ++i) keys.push_back(int64_t(random()));
    for (int round = 0; round < 2; ++round) {
        for (const int64_t key : keys) {
            ASSERT_EQ(set.contains(key), reference.contains(key)) << key;
            ASSERT_EQ(set.insert(key), reference.insert(key).second) << key;
            ASSERT_TRUE(set.contains(key));
        }
        EXPECT_EQ(set.size(), reference.size());
        // Every key is present now, so inserting each again adds nothing.
        for (const int64_t key : keys) EXPECT_FALSE(set.insert(key));
        set.clear();
        reference.clear();
        EXPECT_EQ(set.size(), 0u);
        EXPECT_FALSE(set.contains(0));
        EXPECT_FALSE(set.contains(keys.back()));
    }
}

} // namespace
} // namespace orvalis
