#pragma once

#include "app/Core/Values/Metric.h"

#include <array>
#include <cstddef>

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

inline constexpr size_t index(HistoryColumn column)
{
    return static_cast<size_t>(column);
}

} // namespace orvalis
