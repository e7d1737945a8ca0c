#pragma once

#include "app/Core/Values/Metric.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvalis {

// The value columns of both history tables, in table order. Queries pick columns only from this
// closed set, so no outside text ever reaches SQL.
enum class HistoryColumn { cpu, memory, disk, network, gpu, energy, diskWrite };

inline constexpr size_t historyColumnCount = 7;

// One value per column, indexed by HistoryColumn.
using HistoryValues = std::array<double, historyColumnCount>;

// The amounts that HistoryStore::totalBytes can add up: bytes written to disk and bytes moved
// over the network.
enum class HistoryTotal { diskWrite, network };

// The SQL column name ("cpu", ..., "disk_write").
const char* columnName(HistoryColumn column);
// The column charting a metric; the metric's raw value is the column name.
HistoryColumn historyColumn(Metric metric);
HistoryColumn historyColumn(HistoryTotal total);

// App rows keep each value as a whole number of 1/scale of the column's unit: thousandths of a
// percent or a watt, whole bytes and bytes per second. That is far below what the pages show and
// lets SQLite store most values in one to four bytes instead of eight.
double appValueScale(HistoryColumn column);
// The whole number stored for an app's value; none (NULL) for a value that is not a number.
std::optional<int64_t> storedAppValue(HistoryColumn column, double value);

inline constexpr size_t index(HistoryColumn column)
{
    return static_cast<size_t>(column);
}

} // namespace orvalis
