#pragma once

#include "platform/runtime/Date.h"
#include "platform/runtime/Settings.h"

#include <QString>

namespace orvalis {

// The record of space the cleaner freed, kept in the settings: a running total and a log of
// dated amounts that the weekly report sums. The log is only ever appended to.
namespace StorageLog {

inline const QString totalKey = QStringLiteral("storage.freedTotal");
inline const QString logKey = QStringLiteral("storage.freedLog");

// Adds `bytes` (ignored below 1) to the total, saturating, and appends {date, bytes} to the
// log; a log that is not a list of dictionaries is started afresh.
void record(qint64 bytes, Date date, Settings& settings);
// The total, or 0 when it is absent or not a number.
qint64 total(const Settings& settings);

} // namespace StorageLog
} // namespace orvalis
