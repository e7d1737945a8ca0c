#pragma once

#include "platform/ProcessSource.h"

#include <QHash>
#include <QStringView>

namespace orvalis {

// Reads the per-process byte counters of a CSV listing whose lines are
// "<name>.<pid>,<bytes in>,<bytes out>,..." after one header line.
namespace Nettop {

// The program and arguments that print such a listing once.
QString programPath();
QStringList arguments();
constexpr double timeoutSeconds = 3.0;

// Lines that do not parse are skipped; a later line for a pid replaces an earlier one.
QHash<qint32, NetworkBytes> parse(QStringView output);

} // namespace Nettop
} // namespace orvalis
