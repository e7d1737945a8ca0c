#pragma once

#include "platform/runtime/Date.h"

namespace orvalis {

// One point of a stored series: the start of its bucket and the bucket's mean. Identified by
// its date.
struct HistoryPoint {
    Date date;
    double value = 0;

    bool operator==(const HistoryPoint&) const = default;
};

} // namespace orvalis
