/*
 * Builds the Linux set of machine sources. Each reader is a function-local static, so it is made
 * on the first call and shared by every later call. MachineSources is filled from those same
 * objects each time.
 */
#include "platform/MachineSources.h"

#include "platform/linux/machine/LinuxCpuReader.h"
#include "platform/linux/machine/LinuxGpuReader.h"
#include "platform/linux/machine/LinuxMemoryReader.h"
#include "platform/linux/machine/LinuxNetworkReader.h"
#include "platform/linux/machine/LinuxPowerReader.h"
#include "platform/linux/machine/LinuxStorageReader.h"

namespace orvalis {

MachineSources MachineSources::system()
{
    // Statics keep each reader's kept files and caches alive across calls, so their per-call state
    // survives.
    static LinuxCpuReader cpu;
    static LinuxMemoryReader memory;
    static LinuxStorageReader storage;
    static LinuxNetworkReader network;
    static LinuxGpuReader accelerators;
    static LinuxPowerReader power;
    return {cpu, memory, storage, network, accelerators, power};
}

} // namespace orvalis
