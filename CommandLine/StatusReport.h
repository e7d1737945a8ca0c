#pragma once

#include "Shared/Widget/WidgetSnapshot.h"

#include <QString>

#include <optional>

namespace orvalis::StatusReport {

// The report `orvalis status` prints: the health score and label, then each suggested fix.
QString text(const WidgetSnapshot& snapshot);

// The report of the snapshot the app last wrote, or none when there is no readable snapshot.
std::optional<QString> current();

// What to say when there is no snapshot.
QString missingText();

} // namespace orvalis::StatusReport
