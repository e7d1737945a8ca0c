#pragma once

#include <QHash>
#include <QList>
#include <QStringView>

#include <cstdint>

namespace orvalis {

// Reads the field output of a socket lister asked for pids and names ("-F pn" style): a
// "p<pid>" line starts a process, each "n<address>:<port>" line after it adds a listening
// port; other lines are ignored. An "n" line with no valid process before it (none yet, or
// "p" without a positive number) is dropped. Ports are kept once per pid, in the order first
// seen; pids without ports are left out.
QHash<int32_t, QList<int>> parseListenerFields(QStringView output);

} // namespace orvalis
