#pragma once

#include "Shared/Widget/WidgetSnapshot.h"

#include <QString>

namespace orvalis {

// The line under the score: when the snapshot was made if it is stale, else how many things
// there are to fix, else what the app is still checking, else "All good".
struct SummaryLine {
    const WidgetSnapshot& snapshot;
    bool stale = false;

    QString text() const;
};

} // namespace orvalis
