#pragma once

#include <QString>

#include <optional>

namespace orvalis {

// An app's mean over a stored range, as ranked by HistoryStore::topApps.
struct AppTotal {
    QString name;
    std::optional<QString> bundlePath;
    double value = 0;

    bool operator==(const AppTotal&) const = default;
};

} // namespace orvalis
