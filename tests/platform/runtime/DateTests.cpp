/*
 * Checks Date's conversions between seconds since 1970 and seconds since a reference date, and
 * hasElapsed, which decides whether a threshold of seconds has passed between a last time and now.
 */
#include "platform/runtime/Date.h"

#include <gtest/gtest.h>

using orvalis::Date;

TEST(Date, ReferenceDateConversionsRoundTrip)
{
    const Date d = Date::fromReferenceDate(0);
    // The reference date lies 978307200 seconds after 1970, so converting in either direction adds
    // or subtracts this offset.
    EXPECT_DOUBLE_EQ(d.secondsSince1970, 978307200.0);
    EXPECT_DOUBLE_EQ(Date::fromSecondsSince1970(1'700'000'000.5).timeIntervalSinceReferenceDate(),
                     1'700'000'000.5 - 978307200.0);
    EXPECT_DOUBLE_EQ(Date::distantPast().secondsSince1970, -62135769600.0);
}

TEST(Date, GatesOpenOnFirstUseAndAtTheThreshold)
{
    const Date now = Date::fromSecondsSince1970(1'700'000'000);
    struct Case {
        Date last;
        double threshold;
        bool open;
    } cases[] = {
        {Date::distantPast(), 1800, true},       // never ran
        {Date::distantPast(), 1e300, false},     // huge thresholds do not wrap around
        {now.addingSeconds(-6), 6, true},        // exactly the threshold
        {now.addingSeconds(-5.999), 6, false},
        {now.addingSeconds(30), 6, false},       // wall clock stepped back
    };
    // Opening at exactly the threshold and staying shut when last lies after now are both part of
    // the rule.
    for (const auto& c : cases) EXPECT_EQ(orvalis::hasElapsed(now, c.last, c.threshold), c.open) << c.threshold;
}
