/*
 * Checks how Nettop::parse turns lines of the form name.pid,first,second into counters keyed by
 * pid. The first line is always dropped as a header. A line is skipped when the text after its
 * last dot is not a non-negative number, or when it lacks two numeric counters. A later line for
 * the same pid replaces the earlier one, so 523 ends up with 300 and 400.
 */
#include "app/Core/Processes/Nettop.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(Nettop, ReadsPidAndCountersAndSkipsMalformedLines)
{
    const QString output = "x.7,1,1\n" // the header, even though it parses
                           "launchd.1,0,0,\n"
                           "Some.App.Helper.523,100,200,\n"
                           "\n"
                           "kernel_task,5,6\n"
                           "x.12a,1,2\n"
                           "x.12,,2\n"
                           "x.13,1\n"
                           "x.-14,1,2\n"
                           "again.523,300,400\n";
    const QHash<qint32, NetworkBytes> counters = Nettop::parse(output);
    EXPECT_EQ(counters.size(), 2);
    // The default {9, 9} tells a stored zero pair apart from a missing pid.
    EXPECT_EQ(counters.value(1, {9, 9}), (NetworkBytes{0, 0}));
    EXPECT_EQ(counters.value(523), (NetworkBytes{300, 400}));
}

TEST(Nettop, HeaderOnlyOrEmptyGivesNothing)
{
    EXPECT_TRUE(Nettop::parse(u"").isEmpty());
    // A single line counts as the header, so it gives nothing even though it is well formed.
    EXPECT_TRUE(Nettop::parse(u"launchd.1,0,0\n").isEmpty());
}

} // namespace
} // namespace orvalis
