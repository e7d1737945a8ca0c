/*
 * Tests the double-to-integer conversion and the saturating arithmetic helpers at the edges of
 * their ranges, each as a row of single calls.
 */
#include "Helper/Shared/Base/Numeric.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvalis;

TEST(Numeric, CheckedIntegerRejectsWhatCannotBeRepresented)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // checkedInteger truncates toward zero before checking range, so 42.9 and -42.9 give 42 and
    // -42.
    EXPECT_EQ(checkedInteger<int>(42.9), 42);
    EXPECT_EQ(checkedInteger<int>(-42.9), -42);
    EXPECT_EQ(checkedInteger<int>(nan), std::nullopt);
    EXPECT_EQ(checkedInteger<int>(inf), std::nullopt);
    EXPECT_EQ(checkedInteger<int>(-inf), std::nullopt);
    EXPECT_EQ(checkedInteger<int>(2147483647.0), 2147483647);
    // 2147483648.0 is one past int's largest value and is refused, while -2147483648.0 is exactly
    // int's smallest and fits.
    EXPECT_EQ(checkedInteger<int>(2147483648.0), std::nullopt);
    EXPECT_EQ(checkedInteger<int>(-2147483648.0), -2147483647 - 1);
    EXPECT_EQ(checkedInteger<uint8_t>(255.5), 255);
    EXPECT_EQ(checkedInteger<uint8_t>(-0.5), 0); // truncates toward zero first
    EXPECT_EQ(checkedInteger<uint8_t>(-1), std::nullopt);
    EXPECT_EQ(checkedInteger<uint64_t>(1e30), std::nullopt);
    // 9.3e18 lies above int64's largest value of about 9.22e18.
    EXPECT_EQ(checkedInteger<int64_t>(9.3e18), std::nullopt);
    EXPECT_EQ(integerOr<int>(nan, -1), -1);
}

TEST(Numeric, SaturatingAddStopsAtTheLimits)
{
    constexpr auto u64max = std::numeric_limits<uint64_t>::max();
    constexpr auto i64max = std::numeric_limits<int64_t>::max();
    constexpr auto i64min = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(saturatingAdd(uint64_t{2}, uint64_t{3}), 5u);
    EXPECT_EQ(saturatingAdd(u64max - 1, uint64_t{5}), u64max);
    EXPECT_EQ(saturatingAdd(i64max, int64_t{1}), i64max);
    EXPECT_EQ(saturatingAdd(i64min, int64_t{-1}), i64min);
    EXPECT_EQ(saturatingAdd(int64_t{-5}, int64_t{3}), -2);
    // counterDelta gives how far the first value rose above the second and 0 when it went down,
    // never a wrapped unsigned value.
    EXPECT_EQ(counterDelta(10, 4), 6u);
    EXPECT_EQ(counterDelta(4, 10), 0u);
}
