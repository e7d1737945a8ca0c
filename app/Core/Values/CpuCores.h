#pragma once

namespace orvalis {

// Number of active logical processors, read once on first use and never 0. A process's
// processor percentage (of one core) divided by this is its share of the whole machine.
double cpuCores();

// Pins cpuCores() to a fixed count so tests do not depend on the machine; 0 or less goes
// back to the machine's count.
void setCpuCoresForTesting(int cores);

} // namespace orvalis
