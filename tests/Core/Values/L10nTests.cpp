/*
 * Checks the L10n helpers that turn printf-style templates into text: placeholder kinds,
 * positional arguments, flags and widths, and what missing or mismatched values do. Numbers must
 * print the same under a German locale, and fixed must match std::to_chars at precision 0,
 * including the edges of the 64-bit integers. Further tests cover singular and plural picking,
 * which locale names dates, how the system owner key is displayed, and that titles follow a
 * QTranslator that is installed and then removed.
 */
#include "app/Core/Values/L10n.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "tests/Core/Values/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QTranslator>

#include <array>
#include <charconv>
#include <limits>

using namespace orvalis;
using orvalis::test::CommaDecimalLocale;

TEST(L10n, SubstitutesValuesOfEachKind)
{
    struct Case { QString text; QString expected; };
    // Substituted text is not scanned again, so its percent signs come through unchanged.
    const QString name = u"evil %@ %lld %n"_qs; // outside text stays inert
    // 12.25 gives 12.2 as the C printf rounds it; -0.004 keeps its minus sign; %2$@ and %1$@ pick
    // arguments by position.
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
    CommaDecimalLocale german;
    // A double passed for %@ still prints with a point, and 1234567 gets no group separators.
    EXPECT_EQ(L10n::format("%.1f %lld %@", 1.5, qint64{1234567}, 0.25), u"1.5 1234567 0.25");
    EXPECT_EQ(L10n::fixed(1234.5, 2), u"1234.50");
}

// Without decimals a whole number takes a shortcut; it must print what the fixed form prints,
// at the edges of the integers too, with the suffix after it.
TEST(L10n, WholeNumbersPrintAsTheFixedFormDoes)
{
    // Includes exact halves, a signed zero, a value that is not a double and rounds to its
    // neighbour, and values at and near 2^63, where a conversion to a 64-bit integer would
    // overflow.
    const double values[] = {0, -0.0, 1, -1, 42, -17, 0.5, 1.5, 2.5, -0.5, 1e15, 9007199254740993.0,
                             4611686018427387904.0, 9223372036854774784.0, 9223372036854775808.0,
                             -9223372036854775808.0, 1e300, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values) {
        // Four hundred characters hold 1e300 in fixed form, over three hundred digits.
        std::array<char, 400> buffer;
        // to_chars with a precision formats as printf does in the C locale, giving the reference
        // text whatever the process locale.
        const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 0).ptr;
        const QString expected = QString::fromLatin1(buffer.data(), end - buffer.data());
        EXPECT_EQ(L10n::fixed(value, 0), expected) << value;
        // The suffix variant must be the same digits with the suffix appended.
        EXPECT_EQ(L10n::fixed(value, 0, u"%"), expected + u'%') << value;
    }
}

TEST(L10n, PluralPicksTheFormByTheCount)
{
    struct Case { qint64 count; const char16_t* expected; };
    // Only a count of 1 takes the singular; 0, -1 and 11 all take the plural, and %@ receives the
    // ready-made size text.
    const Case cases[] = {{0, u"0 servers stopped. 2 GB freed."},
                          {1, u"1 server stopped. 2 GB freed."},
                          {2, u"2 servers stopped. 2 GB freed."},
                          {-1, u"-1 servers stopped. 2 GB freed."},
                          {11, u"11 servers stopped. 2 GB freed."}};
    for (const Case& c : cases) {
        EXPECT_EQ(L10n::plural(c.count, "%lld server stopped. %@ freed.", "%lld servers stopped. %@ freed.", "2 GB"),
                  QStringView(c.expected))
            << c.count;
    }
}

// textLocale keeps English month and day names under a German default, yet shortTimeFormat follows
// the region: 24-hour under German, and without seconds under US English.
TEST(L10n, DatesAreNamedInTheLanguageOfTheTexts)
{
    // Without a translation the words are English: a German region keeps its clock, not its
    // month names.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDate day(2026, 12, 14);
    EXPECT_EQ(L10n::textLocale().toString(day, u"MMM d"_qs), u"Dec 14");
    EXPECT_EQ(L10n::textLocale().toString(day, u"dddd"_qs), u"Monday");
    EXPECT_EQ(L10n::shortTimeFormat(), u"HH:mm");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(L10n::shortTimeFormat().contains(u's'));
    // Puts back the default locale the test started with.
    QLocale::setDefault(before);
}

TEST(L10n, SystemOwnerKeyStaysInDataAndIsShownAsSystem)
{
    AppUsage system;
    system.id = system.name = AppUsage::systemOwnerKey.toString();
    AppUsage other;
    other.id = u"proc:macOS"_qs;
    other.name = u"macOS"_qs; // a program that merely calls itself that
    // isSystem goes by the id: the stored name stays the key's text while displayName shows
    // System, and a program merely named macOS is not the system.
    EXPECT_TRUE(system.isSystem());
    EXPECT_EQ(system.displayName(), u"System");
    EXPECT_EQ(system.name, u"macOS");
    EXPECT_FALSE(other.isSystem());
    EXPECT_EQ(other.displayName(), u"macOS");
    EXPECT_EQ(title(MemoryStats::Pressure::critical), u"Critical");
}

TEST(L10n, InstalledTranslationWinsOverTheEnglishText)
{
    // Stands in for a compiled catalogue of the user's language.
    class German : public QTranslator {
    public:
        // Claims a catalogue so Qt consults this translator.
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            // Answers only the Orvalis context; an empty string means no translation, so the
            // English source text is used.
            if (QByteArrayView(context) != "Orvalis") return QString();
            if (QByteArrayView(source) == "%lld things are holding your Mac back.")
                return u"%lld Dinge bremsen deinen Mac."_qs;
            if (QByteArrayView(source) == "Memory") return u"Speicher"_qs;
            if (QByteArrayView(source) == "System") return u"Betriebssystem"_qs;
            if (QByteArrayView(source) == "Critical") return u"Kritisch"_qs;
            return QString();
        }
    } german;
    AppUsage system;
    system.id = system.name = AppUsage::systemOwnerKey.toString();
    // Asked for before the translation comes, as a view does on every pass.
    EXPECT_EQ(title(Metric::memory), u"Memory");
    EXPECT_EQ(system.displayName(), u"System");
    EXPECT_EQ(title(MemoryStats::Pressure::critical), u"Critical");
    QCoreApplication::installTranslator(&german);
    EXPECT_EQ(L10n::format("%lld things are holding your Mac back.", 2), u"2 Dinge bremsen deinen Mac.");
    EXPECT_EQ(title(Metric::memory), u"Speicher");
    // CPU has no German entry and stays as written.
    EXPECT_EQ(title(Metric::cpu), u"CPU");
    EXPECT_EQ(system.displayName(), u"Betriebssystem");
    EXPECT_EQ(title(MemoryStats::Pressure::critical), u"Kritisch");
    // Removing the translator brings every title back to English.
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(title(Metric::memory), u"Memory");
    EXPECT_EQ(system.displayName(), u"System");
    EXPECT_EQ(title(MemoryStats::Pressure::critical), u"Critical");
}
