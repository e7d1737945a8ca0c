/*
 * Tests L10n's printf-like formatting: length modifiers, %@ for any value, positional arguments,
 * flags and widths, and what happens with missing or mismatched values. It also checks that
 * numbers are written with a dot and no grouping whatever the process locale is. Finally, it
 * checks that tr maps one key to a different shown text while other keys pass through, and that a
 * pressure level gets its title.
 */
#include "app/Core/Model/L10n.h"
#include "app/Core/Model/SystemSnapshot.h"
#include "tests/Core/Model/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvalis;
using orvalis::test::CommaDecimalLocale;

TEST(L10n, SubstitutesValuesOfEachKind)
{
    struct Case { QString text; QString expected; };
    // Substituted text is not scanned again, so the placeholders inside name come out literally.
    const QString name = u"evil %@ %lld %n"_qs; // outside text stays inert
    // 12.25 is an exact binary tie and becomes 12.2, while 23.6 rounds up to 24. The value -0.004
    // keeps its sign when rounded to -0.00.
    const Case cases[] = {
        {L10n::format("%lld things", 3), u"3 things"_qs},
        {L10n::format("%d of %d", 1, 2), u"1 of 2"_qs},
        {L10n::format("%@ uses %.1f%%", name, 12.25), u"evil %@ %lld %n uses 12.2%"_qs},
        {L10n::format("%.0f W", 23.6), u"24 W"_qs},
        {L10n::format("%.2f", -0.004), u"-0.00"_qs},
        {L10n::format("%2$@ before %1$@", u"b"_qs, u"a"_qs), u"a before b"_qs},
        {L10n::format("%llu bytes", quint64{18446744073709551615u}), u"18446744073709551615 bytes"_qs},
        {L10n::format("%lld and %@", 5), u"5 and "_qs},     // a missing value inserts nothing
        {L10n::format("%lld", 2.9), u"2"_qs},               // a double for an integer truncates
        {L10n::format("%lld", std::numeric_limits<double>::infinity()), u"inf"_qs},
        {L10n::format("100% by 5%"), u"100% by 5%"_qs},      // a lone percent stays as written
        {L10n::format("%5.1f|%-4d|%03d", 2.0, 7, 5), u"  2.0|7   |005"_qs},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(L10n, NumbersIgnoreTheProcessLocale)
{
    // For this scope the process locale uses a comma decimal. Output with a comma or grouping
    // would fail the checks.
    CommaDecimalLocale german;
    EXPECT_EQ(L10n::format("%.1f %lld %@", 1.5, qint64{1234567}, 0.25), u"1.5 1234567 0.25");
    EXPECT_EQ(L10n::fixed(1234.5, 2), u"1234.50");
}

TEST(L10n, SystemOwnerKeyIsShownAsSystem)
{
    // The macOS key shows as System. Other keys come back unchanged.
    EXPECT_EQ(L10n::tr("macOS"), u"System");
    EXPECT_EQ(L10n::tr("Memory"), u"Memory");
    EXPECT_EQ(title(MemoryStats::Pressure::critical), u"Critical");
}
