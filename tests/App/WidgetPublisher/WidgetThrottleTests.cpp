/*
 * Checks WidgetThrottle's rules on a timeline of seconds after a fixed start. The first is the
 * content key, built from the score, the label and the first three titles. The second is the
 * 20-second spacing of configuration checks. The third is admitWrite, which refuses writes while
 * no widget is known or within a minute of the last write, and marks a write for reload only when
 * its key differs from the last reloaded key and a quarter hour has passed.
 */
#include "app/App/WidgetPublisher/WidgetThrottle.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

const Date start = Date::fromSecondsSince1970(1'700'000'000);

Date at(double seconds) { return start.addingSeconds(seconds); }

TEST(WidgetThrottle, ContentKeyHoldsScoreLabelAndFirstThreeTitles)
{
    struct Case {
        QStringList titles;
        const char* key;
    };
    const Case cases[] = {
        {{}, "72|Good|"},
        {{"A"}, "72|Good|A"},
        {{"A", "B", "C"}, "72|Good|A|B|C"},
        {{"A", "B", "C", "D"}, "72|Good|A|B|C"},
    };
    // With no titles the key still ends in the separator after the label; titles past the third
    // are dropped.
    for (const auto& c : cases) EXPECT_EQ(WidgetThrottle::contentKey(72, "Good", c.titles), c.key) << c.key;
}

TEST(WidgetThrottle, ChecksInstalledWidgetsAtMostEveryTwentySeconds)
{
    WidgetThrottle throttle;
    EXPECT_TRUE(throttle.startConfigurationCheck(at(0)));
    EXPECT_FALSE(throttle.startConfigurationCheck(at(19)));
    EXPECT_TRUE(throttle.startConfigurationCheck(at(20)));
}

TEST(WidgetThrottle, WritesNothingWithoutWidgetsAndAtMostOnceAMinute)
{
    WidgetThrottle throttle;
    // Without setHasWidgets(true), two hours of passes admit nothing, so no minute window starts:
    // at(0) is admitted right after.
    for (int s = 0; s < 7200; s += 2) ASSERT_FALSE(throttle.admitWrite(at(s), "k")) << s;

    throttle.setHasWidgets(true);
    EXPECT_TRUE(throttle.admitWrite(at(0), "k"));
    EXPECT_FALSE(throttle.admitWrite(at(59), "k"));
    EXPECT_TRUE(throttle.admitWrite(at(60), "k"));

    throttle.setHasWidgets(false);
    // Clearing the flag stops writes again, whatever the time.
    EXPECT_FALSE(throttle.admitWrite(at(600), "k"));
}

TEST(WidgetThrottle, ReloadsOnlyForChangedContentAndAtMostEveryQuarterHour)
{
    WidgetThrottle throttle;
    throttle.setHasWidgets(true);
    struct Step {
        double seconds;
        const char* key;
        bool reload;
    };
    const Step steps[] = {
        {0, "72|Good|A", true},       // first write: nothing reloaded yet
        {60, "72|Good|A", false},     // same content
        {600, "80|Good|A", false},    // changed, but only 600 s after the last reload
        {840, "80|Good|A", false},
        {900, "80|Good|A", true},     // the change is picked up once the interval is over
        {960, "72|Good|A", false},
        {1740, "80|Good|A", false},   // back to what was reloaded last: nothing to do
        {1800, "81|Good|A", true},
    };
    for (const auto& step : steps) {
        // The steps are all at least a minute apart, so each write is admitted and only the reload
        // flag varies.
        const auto write = throttle.admitWrite(at(step.seconds), step.key);
        ASSERT_TRUE(write) << step.seconds;
        EXPECT_EQ(write->reload, step.reload) << step.seconds;
    }
}

} // namespace
} // namespace orvalis
