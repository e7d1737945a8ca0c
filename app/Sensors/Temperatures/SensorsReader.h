#pragma once

#include "app/Core/Model/Sensors.h"
#include "app/Sensors/Temperatures/HIDTemperatures.h"
#include "app/Sensors/Temperatures/SMC.h"

#include <memory>
#include <mutex>

namespace orvalis {

// Forms one sensors snapshot from the HID sensors when they give anything, else from the
// controller's temperature keys; fans always come from the controller. Either source may be
// missing. Safe to call from any thread: one read runs at a time.
class SensorsReader final {
public:
    SensorsReader(std::unique_ptr<HIDTemperatures> hid, std::unique_ptr<SMC> smc);

    // Both sources of this machine, as the sampling loop uses them.
    static std::unique_ptr<SensorsReader> system();

    SensorsSnapshot read();

    static constexpr int maxFans = 8;

private:
    QList<FanReading> readFans();

    std::mutex lock_;
    std::unique_ptr<HIDTemperatures> hid_;
    std::unique_ptr<SMC> smc_;
};

} // namespace orvalis
