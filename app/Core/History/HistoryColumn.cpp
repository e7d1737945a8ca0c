/*
 * Maps value columns to their SQL names and metrics or totals to columns, and fixes the integer
 * scale under which app values are stored, rounding and checking each scaled value.
 */
#include "app/Core/History/HistoryColumn.h"

#include "Helper/Shared/Base/Numeric.h"

#include <cmath>

namespace orvalis {

const char* columnName(HistoryColumn column)
{
    static constexpr std::array<const char*, historyColumnCount> names{
        "cpu", "memory", "disk", "network", "gpu", "energy", "disk_write"};
    return names[index(column)];
}

HistoryColumn historyColumn(Metric metric)
{
    switch (metric) {
    case Metric::cpu: return HistoryColumn::cpu;
    case Metric::memory: return HistoryColumn::memory;
    case Metric::disk: return HistoryColumn::disk;
    case Metric::network: return HistoryColumn::network;
    case Metric::gpu: return HistoryColumn::gpu;
    case Metric::energy: return HistoryColumn::energy;
    }
    // Reached only for a Metric value outside the listed cases.
    return HistoryColumn::cpu;
}

HistoryColumn historyColumn(HistoryTotal total)
{
    // Every total other than diskWrite maps to network.
    return total == HistoryTotal::diskWrite ? HistoryColumn::diskWrite : HistoryColumn::network;
}

double appValueScale(HistoryColumn column)
{
    switch (column) {
    case HistoryColumn::cpu:
    case HistoryColumn::gpu:
    case HistoryColumn::energy: return 1000;
    case HistoryColumn::memory:
    case HistoryColumn::disk:
    case HistoryColumn::network:
    case HistoryColumn::diskWrite: return 1;
    }
    return 1;
}

std::optional<int64_t> storedAppValue(HistoryColumn column, double value)
{
    // Example: a cpu value of 12.3456 percent times 1000 is 12345.6, which rounds to 12346, while
    // memory bytes keep scale 1.
    return checkedInteger<int64_t>(std::round(value * appValueScale(column)));
}

} // namespace orvalis
