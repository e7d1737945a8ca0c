#pragma once

#include "app/Core/Startup/StartupEnvironment.h"
#include "app/Core/Startup/StartupItem.h"

#include <QList>
#include <QString>

namespace orvalis {

// Finds the programs that start with the user's session or the machine, tells which of them
// the service manager has loaded, and removes leftovers of the user's own. Stateless; every
// call reads everything again. All calls block (external queries of up to 3 s each), so
// callers run them off the main thread.
namespace StartupScanner {

// The items of the environment's folders: leftovers first, then by label.
QList<StartupItem> scan(const StartupEnvironment& environment);
// Stops and trashes a leftover of the user's own; anything else is left alone.
// Re-checks by itself that the item is of scope user, that its file lies directly in one of
// the user's own folders, and that the file read now still gives the same item and that item
// is a leftover; only then stops the job with its service manager (result ignored) and moves
// the file to the Trash.
void remove(const StartupItem& item, const StartupEnvironment& environment);

// Leftovers first, then by label in code-point order after canonical composition; a stable
// sort, so items that tie keep their scan order.
void sortItems(QList<StartupItem>& items, const StartupLeftover::FileExists& exists, const QStringList& searchPath);

} // namespace StartupScanner
} // namespace orvalis
