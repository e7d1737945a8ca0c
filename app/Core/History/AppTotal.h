#pragma once

#include "app/Core/Values/SystemSnapshot.h"

#include <QString>

#include <optional>

namespace orvalis {

// An app's mean over a stored range, as ranked by HistoryStore::topApps.
struct AppTotal {
    QString name;
    std::optional<QString> bundlePath;
    double value = 0;

    // Stored names are shown as they were recorded, the system's own under its shown name.
    QString displayName() const { return AppUsage{name, name, {}, {}, {}}.displayName(); }

    bool operator==(const AppTotal&) const = default;
};

} // namespace orvalis
