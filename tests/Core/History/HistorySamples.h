#pragma once

#include "app/Core/Values/SystemSnapshot.h"

#include <QString>

namespace orvalis::test {

// An app with one process carrying the given figures.
AppUsage historyApp(const QString& id, double cpu, quint64 memory, double diskWrite = 0, double netIn = 0,
                    double power = 0);

// A machine sample at `seconds` since 1970 with the given processor use and apps; the other
// machine figures are fixed (disk write 1000 B/s, read 500 B/s, network 300 B/s, power 7 W).
SystemSnapshot historySample(double seconds, double cpu, QList<AppUsage> apps = {});

} // namespace orvalis::test
