#pragma once

#include "app/Core/Values/RawValue.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>

namespace orvalis {

// The spans a metric page can chart: the live buffer or one of the stored ranges.
enum class HistoryRange { live, h12, h24, d7, d30 };

QString rawValue(HistoryRange range);
template <>
std::optional<HistoryRange> fromRawValue<HistoryRange>(QStringView raw);
template <>
QList<HistoryRange> allCases<HistoryRange>();

// The picker's label: "Live", "12h", "24h", "7d", "30d" (localized).
QString title(HistoryRange range);
// What a chart of the range shows: "Last 5 minutes", "Last 12 hours", ... (localized).
QString span(HistoryRange range);

// Seconds covered by one chart point; stored minutes are averaged into buckets this long.
int64_t bucketSeconds(HistoryRange range);
// Seconds back from now that the range shows.
int64_t windowSeconds(HistoryRange range);

inline size_t qHash(HistoryRange range, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(range), seed);
}

} // namespace orvalis
