/*
 * Phrases the gap between date and now in the largest unit, from year down to minute, that the gap
 * reaches, counting whole units in the past or the future. A gap under a minute, or one that is
 * not finite, reads "now".
 */
#include "app/UI/Storage/RelativeDate.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"

#include <cmath>

namespace orvalis {
namespace {

struct Unit {
    double seconds;
    const char* last;     // the one just before: "yesterday"
    const char* next;     // the one just after: "tomorrow"
    const char* past;     // "%lld days ago"
    const char* future;   // "in %lld days"
    const char* pastOne;  // "1 minute ago" where no named form exists
    const char* futureOne;
};

// Month and year are average lengths: the year is 365.25 days (31,557,600 s) and the month is a
// twelfth of that (2,629,800 s).
constexpr double kMinute = 60, kHour = 3'600, kDay = 86'400, kWeek = 604'800, kMonth = 2'629'800, kYear = 31'557'600;

// Ordered from largest to smallest, because the loop returns at the first unit the distance
// reaches.
constexpr Unit kUnits[] = {
    {kYear, "last year", "next year", "%lld years ago", "in %lld years", nullptr, nullptr},
    {kMonth, "last month", "next month", "%lld months ago", "in %lld months", nullptr, nullptr},
    {kWeek, "last week", "next week", "%lld weeks ago", "in %lld weeks", nullptr, nullptr},
    {kDay, "yesterday", "tomorrow", "%lld days ago", "in %lld days", nullptr, nullptr},
    {kHour, nullptr, nullptr, "%lld hours ago", "in %lld hours", "1 hour ago", "in 1 hour"},
    {kMinute, nullptr, nullptr, "%lld minutes ago", "in %lld minutes", "1 minute ago", "in 1 minute"},
};

} // namespace

QString relativeDate(Date date, Date now)
{
    const double difference = now.timeIntervalSince(date);
    if (!std::isfinite(difference)) return L10n::tr("now");
    // A date equal to now counts as past, but it ends in "now" anyway because no unit fits.
    const bool past = difference >= 0;
    const double distance = std::fabs(difference);
    for (const Unit& unit : kUnits) {
        if (distance < unit.seconds) continue;
        // The count is floored, so 47 hours is 1 day, "yesterday", and 13 days is 1 week, "last
        // week". A quotient that does not fit a qint64 becomes 1.
        const qint64 count = integerOr<qint64>(std::floor(distance / unit.seconds), 1);
        if (count == 1) {
            // Units with named forms use them for a count of one; hours and minutes have no named
            // form and use the "1 …" strings instead.
            if (unit.last) return L10n::tr(past ? unit.last : unit.next);
            return L10n::tr(past ? unit.pastOne : unit.futureOne);
        }
        return L10n::format(past ? unit.past : unit.future, count);
    }
    return L10n::tr("now");
}

} // namespace orvalis
