#include "platform/runtime/ProcessorCount.h"

#include <unistd.h>

#include <climits>

namespace orvalis {

// Clamps sysconf's online-processor count into an int, and maps a failed or nonpositive result to
// 0.
int activeProcessorCount()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online <= 0) return 0;
    return online > INT_MAX ? INT_MAX : static_cast<int>(online);
}

} // namespace orvalis
