#pragma once

#include "Shared/Widget/WidgetSnapshot.h"
#include "platform/runtime/Date.h"

#include <optional>

namespace orvalis {

// What the widget shows at one moment: the snapshot as it was read (none when the file could
// not be read), and the moment it was read, which is "now" for the staleness rule.
struct HealthEntry {
    Date date;
    std::optional<WidgetSnapshot> snapshot;

    bool operator==(const HealthEntry&) const = default;
};

} // namespace orvalis
