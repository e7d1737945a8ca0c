#pragma once

namespace orvalis {

// Logical processors currently online; 0 when the system cannot tell.
int activeProcessorCount();

} // namespace orvalis
