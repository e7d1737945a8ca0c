#pragma once

#include "app/Core/Values/Metric.h"
#include "platform/runtime/Date.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Short texts for numbers, shown in views, notifications and the widget. Decimals always use a
// point and no grouping, whatever the user's locale. A value that cannot be shown (infinite, not
// a number) gives an en dash instead of a made-up figure.
namespace orvalis::Format {

// Whole percent, halves away from zero: 42.5 → "43%".
QString percent(double value);
// Binary steps of 1024: "1023 B", "1.50 KB", "16.0 GB", up to "TB".
QString memory(double bytes);
// Decimal steps of 1000 with the same units as memory().
QString bytes(double bytes);
// Decimal steps of 1000: "999 B/s", "1.0 kB/s", "12 MB/s", up to "GB/s".
QString rate(double bytesPerSecond);
// A metric's value in that metric's form (percent, memory, rate or watts).
QString value(double value, Metric metric);
// Localized: "5 min", "3 h", "2 days".
QString duration(double seconds);
// "999", "12K", "2.35M", "10.0M", "1.20B".
QString tokens(qint64 count);
// "$12.50" below 1000, whole dollars with comma grouping from 1000: "$1,235".
QString dollars(double amount);

// The date in the machine's time zone (the epoch for a date out of range).
QDateTime localTime(Date date);
// The machine zone's offset from UTC at `date`, in seconds east (at the epoch for a date out of
// range). One look-up of the zone, where asking localTime()'s answer for its offset takes two.
int utcOffset(Date date);

// Hour and minute as the user's locale writes them; some locales' short form carries seconds,
// which these texts drop.
QString shortTimeFormat();
QString shortTime(Date date);

} // namespace orvalis::Format
