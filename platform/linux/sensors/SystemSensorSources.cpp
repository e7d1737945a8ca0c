#include "platform/HidTemperatureSource.h"
#include "platform/SmcPort.h"
#include "platform/linux/sensors/LinuxEmulatedSmc.h"

namespace orvalis {

std::unique_ptr<SmcPort> SmcPort::openSystem()
{
    return LinuxEmulatedSmc::open("/");
}

// Linux has no HID event system for temperatures; hwmon reaches the machine through the
// controller emulation instead.
std::unique_ptr<HidTemperatureSource> HidTemperatureSource::openSystem()
{
    return nullptr;
}

} // namespace orvalis
