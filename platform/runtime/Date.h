#pragma once

#include <compare>

namespace orvalis {

// A point in time: seconds since 1970-01-01 00:00 UTC, with sub-second precision.
// Files written for other programs sometimes count from 2001-01-01 UTC instead (the
// "reference date"); the conversions below are the only place that offset lives.
struct Date {
    double secondsSince1970 = 0;

    static constexpr double referenceDateOffset = 978307200.0; // 2001-01-01 in Unix time

    static constexpr Date fromSecondsSince1970(double seconds) { return Date{seconds}; }
    static constexpr Date fromReferenceDate(double secondsSince2001)
    {
        return Date{secondsSince2001 + referenceDateOffset};
    }
    // The start of year 1 in the proleptic Gregorian calendar; last-run dates start here so
    // every time gate opens on first use.
    static constexpr Date distantPast() { return Date{-62135769600.0}; }

    constexpr double timeIntervalSinceReferenceDate() const
    {
        return secondsSince1970 - referenceDateOffset;
    }
    constexpr double timeIntervalSince(Date earlier) const
    {
        return secondsSince1970 - earlier.secondsSince1970;
    }
    constexpr Date addingSeconds(double seconds) const { return Date{secondsSince1970 + seconds}; }

    friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

// A time gate: true when at least `threshold` seconds lie between `last` and `now`.
// Dates are doubles, so distantPast() as `last` cannot overflow the difference.
constexpr bool hasElapsed(Date now, Date last, double threshold)
{
    return now.timeIntervalSince(last) >= threshold;
}

} // namespace orvalis
