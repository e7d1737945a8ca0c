/*
 * Checks each HistoryRange's text form and its parsing back, its bucket and window lengths in
 * seconds, and that allCases lists the ranges in table order. The windows divide into 150 buckets
 * for Live, 240 for 12h, 288 for 24h, 336 for 7d and 240 for 30d.
 */
#include "app/Core/History/HistoryRange.h"

#include <gtest/gtest.h>

using namespace orvalis;

TEST(HistoryRange, RawValuesBucketsAndWindows)
{
    struct Case {
        HistoryRange range;
        const char* raw;
        int64_t bucket;
        int64_t window;
    };
    const Case cases[] = {
        {HistoryRange::live, "Live", 2, 300},
        {HistoryRange::h12, "12h", 180, 43'200},
        {HistoryRange::h24, "24h", 300, 86'400},
        {HistoryRange::d7, "7d", 1'800, 604'800},
        {HistoryRange::d30, "30d", 10'800, 2'592'000},
    };
    QList<HistoryRange> order;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.range), QString::fromLatin1(c.raw));
        EXPECT_EQ(fromRawValue<HistoryRange>(QString::fromLatin1(c.raw)), c.range);
        EXPECT_EQ(bucketSeconds(c.range), c.bucket);
        EXPECT_EQ(windowSeconds(c.range), c.window);
        order.append(c.range);
    }
    EXPECT_EQ(allCases<HistoryRange>(), order);
    // Parsing is exact: a change of case, an empty string or a trailing space yields nullopt.
    for (const char* raw : {"live", "12H", "", "30d "})
        EXPECT_EQ(fromRawValue<HistoryRange>(QString::fromLatin1(raw)), std::nullopt) << raw;
}
