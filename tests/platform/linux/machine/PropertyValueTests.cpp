/*
 * Tests that each PropertyValue accessor yields a value only for kinds it can represent exactly,
 * so signed, unsigned, floating, boolean, text and array values never read as one another. It also
 * tests that lookups through nested dictionaries turn any missing or non-dictionary level into a
 * missing value, and that equality compares both kind and contents.
 */
#include "platform/PropertyValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvalis {
namespace {

TEST(PropertyValue, KindsStayApartWhenRead)
{
    // Each row holds one stored value and what each of the four readers must return; an empty
    // optional means that reader refuses it. For example, 3.0 reads as 3 signed and unsigned, 3.5
    // reads only as a double, and the largest uint64 reads as a double but not as int64.
    const struct {
        const char* name;
        PropertyValue value;
        std::optional<bool> boolean;
        std::optional<double> number;
        std::optional<int64_t> integer;
        std::optional<uint64_t> unsignedInteger;
    } cases[] = {
        {"missing", {}, {}, {}, {}, {}},
        {"true", true, true, {}, {}, {}},
        {"signed", -7, {}, -7.0, -7, {}},
        {"unsigned", uint64_t(42), {}, 42.0, 42, 42u},
        {"huge unsigned", std::numeric_limits<uint64_t>::max(), {}, 18446744073709551615.0, {}, std::numeric_limits<uint64_t>::max()},
        {"whole double", 3.0, {}, 3.0, 3, 3u},
        {"fraction", 3.5, {}, 3.5, {}, {}},
        {"text", "12", {}, {}, {}, {}},
        {"array", PropertyArray{1}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // Labels any failure with the row's name, since one loop checks every row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.boolValue(), c.boolean);
        EXPECT_EQ(c.value.doubleValue(), c.number);
        EXPECT_EQ(c.value.int64Value(), c.integer);
        EXPECT_EQ(c.value.uint64Value(), c.unsignedInteger);
    }
    // Non-finite doubles are numbers but never whole numbers.
    EXPECT_FALSE(PropertyValue(std::nan("")).int64Value());
    // HUGE_VAL is positive infinity, which no integer reader may accept.
    EXPECT_FALSE(PropertyValue(HUGE_VAL).uint64Value());
}

TEST(PropertyValue, LookupsChainThroughMissingLevels)
{
    const PropertyValue battery = PropertyDictionary{
        {"Data", PropertyDictionary{{"Design", 5000}}},
        {"Name", "internal"},
    };
    // Indexing a missing value or a non-dictionary yields another missing value, so a chain of
    // lookups needs no checks between levels.
    EXPECT_EQ(battery["Data"]["Design"].int64Value(), 5000);
    EXPECT_TRUE(battery["Data"]["Other"].isMissing());
    EXPECT_TRUE(battery["Name"]["Design"].isMissing()); // text is no dictionary
    EXPECT_TRUE(battery["Absent"]["Design"].isMissing());
    EXPECT_EQ(battery["Name"].stringValue(), "internal");

    // Copies share the nested values and compare by contents.
    const PropertyValue copy = battery;
    EXPECT_EQ(copy, battery);
    // Equality includes the kind: integer 1 differs from double 1.0, and true differs from 1.
    EXPECT_NE(PropertyValue(1), PropertyValue(1.0));
    EXPECT_NE(PropertyValue(true), PropertyValue(1));
}

} // namespace
} // namespace orvalis
