/*
 * Checks the Format text functions against one table of calls and expected texts, run once under
 * the process's default locale and once under a German locale to show the texts never follow it.
 * Each row defers its call in a lambda, so the call happens inside whichever test is running,
 * after any locale switch. Further tests cover values that cannot be shown, which give an en dash,
 * and utcOffset, which must agree with localTime's offset across several TZ settings.
 */
#include "app/Core/Values/Format.h"
#include "tests/Core/Values/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace orvalis;

namespace {

// The call label is streamed on failure; format stays a lambda so it runs at check time, not when
// the static table is built.
struct Case {
    const char* call;
    std::function<QString()> format;
    const char16_t* expected;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

const QList<Case>& cases()
{
    // Built once on first use. Rounding is half away from zero (42.5 gives 43, -2.5 gives -3), and
    // -0.4 gives 0% with no sign. memory steps by 1024 to TB, bytes and rate by 1000 to GB, so
    // 5e12 B/s shows as 5000 GB/s. Decimals are chosen before rounding: 10239.9 is 9.9999 KB, so
    // it keeps two decimals and prints 10.00 KB, and 999.999 dollars prints $1000.00 without a
    // group comma. From 1000 on, dollars are whole and grouped. Durations truncate (3599 gives 59
    // min), with anything under a minute, negatives included, showing 1 min.
    static const QList<Case> table = {
        {"percent 42.5", [] { return Format::percent(42.5); }, u"43%"},
        {"percent 0.4", [] { return Format::percent(0.4); }, u"0%"},
        {"percent -0.4", [] { return Format::percent(-0.4); }, u"0%"},
        {"percent -2.5", [] { return Format::percent(-2.5); }, u"-3%"},
        {"memory 1023.9", [] { return Format::memory(1023.9); }, u"1023 B"},
        {"memory 1024", [] { return Format::memory(1024); }, u"1.00 KB"},
        {"memory 1536", [] { return Format::memory(1536); }, u"1.50 KB"},
        {"memory 10240", [] { return Format::memory(10240); }, u"10.0 KB"},
        {"memory 102400", [] { return Format::memory(102400); }, u"100 KB"},
        {"memory 16 GiB", [] { return Format::memory(17179869184); }, u"16.0 GB"},
        {"memory 10239.9", [] { return Format::memory(10239.9); }, u"10.00 KB"},
        {"memory 2048 TiB", [] { return Format::memory(2048 * 1099511627776.0); }, u"2048 TB"},
        {"memory -5", [] { return Format::memory(-5); }, u"0 B"},
        {"memory nan", [] { return Format::memory(notANumber); }, u"0 B"},
        {"bytes 999", [] { return Format::bytes(999); }, u"999 B"},
        {"bytes 1500000", [] { return Format::bytes(1500000); }, u"1.50 MB"},
        {"bytes 250 GB", [] { return Format::bytes(250000000000); }, u"250 GB"},
        {"rate 999.9", [] { return Format::rate(999.9); }, u"999 B/s"},
        {"rate 1000", [] { return Format::rate(1000); }, u"1.0 kB/s"},
        {"rate 9999", [] { return Format::rate(9999); }, u"10.0 kB/s"},
        {"rate 12000000", [] { return Format::rate(12000000); }, u"12 MB/s"},
        {"rate 5 TB/s", [] { return Format::rate(5e12); }, u"5000 GB/s"},
        {"rate -1", [] { return Format::rate(-1); }, u"0 B/s"},
        {"value gpu 12.5", [] { return Format::value(12.5, Metric::gpu); }, u"13%"},
        {"value cpu 99.5", [] { return Format::value(99.5, Metric::cpu); }, u"100%"},
        {"value memory", [] { return Format::value(1536, Metric::memory); }, u"1.50 KB"},
        {"value disk", [] { return Format::value(1000, Metric::disk); }, u"1.0 kB/s"},
        {"value network", [] { return Format::value(12000000, Metric::network); }, u"12 MB/s"},
        {"value energy 9.96", [] { return Format::value(9.96, Metric::energy); }, u"10.0 W"},
        {"value energy 23.6", [] { return Format::value(23.6, Metric::energy); }, u"24 W"},
        {"duration 30", [] { return Format::duration(30); }, u"1 min"},
        {"duration -600", [] { return Format::duration(-600); }, u"1 min"},
        {"duration -1e300", [] { return Format::duration(-1e300); }, u"1 min"},
        {"duration 3599", [] { return Format::duration(3599); }, u"59 min"},
        {"duration 3600", [] { return Format::duration(3600); }, u"1 h"},
        {"duration 86399", [] { return Format::duration(86399); }, u"23 h"},
        {"duration 86400", [] { return Format::duration(86400); }, u"1 day"},
        {"duration 30 days", [] { return Format::duration(30 * 86400 + 5); }, u"30 days"},
        {"tokens 999", [] { return Format::tokens(999); }, u"999"},
        {"tokens -5000", [] { return Format::tokens(-5000); }, u"-5000"},
        {"tokens 1000", [] { return Format::tokens(1000); }, u"1K"},
        {"tokens 999999", [] { return Format::tokens(999999); }, u"1000K"},
        {"tokens 2345678", [] { return Format::tokens(2345678); }, u"2.35M"},
        {"tokens 10000000", [] { return Format::tokens(10000000); }, u"10.0M"},
        {"tokens 1200000000", [] { return Format::tokens(1200000000); }, u"1.20B"},
        {"tokens 12345678901", [] { return Format::tokens(12345678901); }, u"12.3B"},
        {"dollars 12.5", [] { return Format::dollars(12.5); }, u"$12.50"},
        {"dollars -3", [] { return Format::dollars(-3); }, u"$-3.00"},
        {"dollars 999.999", [] { return Format::dollars(999.999); }, u"$1000.00"},
        {"dollars 1000", [] { return Format::dollars(1000); }, u"$1,000"},
        {"dollars 1234.56", [] { return Format::dollars(1234.56); }, u"$1,235"},
        {"dollars 1000.5", [] { return Format::dollars(1000.5); }, u"$1,001"},
        {"dollars 1234567", [] { return Format::dollars(1234567); }, u"$1,234,567"},
    };
    return table;
}

void expectTable()
{
    // Every row is checked even after a failure, each carrying its label.
    for (const Case& c : cases()) {
        EXPECT_EQ(c.format(), QStringView(c.expected)) << c.call;
    }
}

} // namespace

TEST(Format, TextsMatchTheTable)
{
    expectTable();
}

TEST(Format, TextsIgnoreACommaDecimalLocale)
{
    // Holds the German locale for the rest of this test and restores the previous C and Qt locales
    // when it ends.
    test::CommaDecimalLocale german;
    expectTable();
}

TEST(Format, ValuesThatCannotBeShownGiveADash)
{
    const QString dash = u"\u2013"_qs;
    // NaN and both infinities give the en dash for each of these four formatters.
    for (double bad : {notANumber, inf, -inf}) {
        EXPECT_EQ(Format::percent(bad), dash);
        EXPECT_EQ(Format::duration(bad), dash);
        EXPECT_EQ(Format::dollars(bad), dash);
        EXPECT_EQ(Format::value(bad, Metric::energy), dash);
    }
    // memory and rate are checked only at +inf, since the table shows negative and NaN input clamp
    // to zero.
    EXPECT_EQ(Format::memory(inf), dash);
    EXPECT_EQ(Format::rate(inf), dash);
    EXPECT_EQ(Format::duration(1e300), dash); // days beyond any whole number
    // A huge but finite percent is printed in full digits, with no exponent and no dash.
    EXPECT_EQ(Format::percent(1e20), u"100000000000000000000%");
}

// The offset read off one conversion must be the one the local time reports, on both sides of
// a change of offset, for an odd zone, before 1970 and for a date out of range.
TEST(Format, UtcOffsetMatchesTheLocalTime)
{
    // Saved so the real TZ can be put back at the end; isNull below tells an unset variable from
    // an empty one.
    const QByteArray zone = qgetenv("TZ");
    const double springForward = 1'679'792'400; // 2023-03-26 01:00 UTC, summer time in central Europe
    // Covers plain UTC, a zone with rule-based summer time and two offsets that are not whole
    // hours.
    for (const char* tz : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "XYZ-5:30", "ABC+9:15:30"}) {
        qputenv("TZ", tz);
        // Spans the epoch, a date before 1970, each side of the offset change, a fraction of a
        // second after it, a far-future date and the out-of-range 1e300 and NaN.
        for (const double seconds : {0.0, -86'400.5 * 400, springForward - 1, springForward, springForward + 0.25,
                                     1'700'000'000.0, 4e9, 1e300, notANumber}) {
            const Date date = Date::fromSecondsSince1970(seconds);
            EXPECT_EQ(Format::utcOffset(date), Format::localTime(date).offsetFromUtc()) << tz << " " << seconds;
        }
    }
    if (zone.isNull()) qunsetenv("TZ");
    else qputenv("TZ", zone);
}
