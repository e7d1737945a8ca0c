#pragma once

#include "platform/runtime/Date.h"

#include <QString>

namespace orvalis {

// A date said relative to now with named units, as people say it: "now", "5 minutes ago",
// "yesterday", "last week", "3 months ago", "in 2 hours". Localized; Qt has no such formatter.
QString relativeDate(Date date, Date now);

} // namespace orvalis
