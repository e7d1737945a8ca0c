/*
 * Describes each chart range through one table of raw name, bucket length and window length,
 * looked up by the enum's position. Raw-value parsing, the case list, titles and both second
 * counts read that table, while span texts come from a separate switch.
 */
#include "app/Core/History/HistoryRange.h"

#include "app/Core/Values/L10n.h"

#include <array>

namespace orvalis {

namespace {

struct RangeInfo {
    HistoryRange range;
    const char* raw;
    // Seconds averaged into one chart point, for example 1,800 for 7d, which gives 336 points over
    // its 604,800 seconds.
    int64_t bucket;
    int64_t window;
};

// Declaration order; every lookup below goes through this one table.
constexpr std::array<RangeInfo, 5> ranges{{
    {HistoryRange::live, "Live", 2, 300},
    {HistoryRange::h12, "12h", 180, 43'200},
    {HistoryRange::h24, "24h", 300, 86'400},
    {HistoryRange::d7, "7d", 1'800, 604'800},
    {HistoryRange::d30, "30d", 10'800, 2'592'000},
}};

const RangeInfo& info(HistoryRange range)
{
    return ranges[static_cast<size_t>(range)];
}

} // namespace

QString rawValue(HistoryRange range)
{
    return QString::fromLatin1(info(range).raw);
}

template <>
std::optional<HistoryRange> fromRawValue<HistoryRange>(QStringView raw)
{
    // Matching is exact and case-sensitive against the raw text, and anything else yields none.
    for (const auto& entry : ranges)
        if (raw == QLatin1String(entry.raw)) return entry.range;
    return std::nullopt;
}

template <>
QList<HistoryRange> allCases<HistoryRange>()
{
    QList<HistoryRange> cases;
    for (const auto& entry : ranges) cases.append(entry.range);
    return cases;
}

QString title(HistoryRange range)
{
    // The raw text doubles as the translation source, so "12h" is also the label looked up.
    return L10n::tr(info(range).raw);
}

QString span(HistoryRange range)
{
    switch (range) {
    case HistoryRange::live: return L10n::tr("Last 5 minutes");
    case HistoryRange::h12: return L10n::tr("Last 12 hours");
    case HistoryRange::h24: return L10n::tr("Last 24 hours");
    case HistoryRange::d7: return L10n::tr("Last 7 days");
    case HistoryRange::d30: return L10n::tr("Last 30 days");
    }
    return QString();
}

int64_t bucketSeconds(HistoryRange range)
{
    return info(range).bucket;
}

int64_t windowSeconds(HistoryRange range)
{
    return info(range).window;
}

} // namespace orvalis
