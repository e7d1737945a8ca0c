#pragma once

#include "app/Core/Values/Sensors.h"
#include "platform/SensorSource.h"

#include <memory>
#include <mutex>

namespace orvalis {

// Forms one sensors snapshot from the machine's sensors and fans: names them (SensorNames),
// keeps readings in 0 < t <= 150 °C, orders them by name, and picks the figures the tiles and
// thermal rules use. Without a source every snapshot is empty. Safe to call from any thread:
// one read runs at a time.
class SensorsReader final {
public:
    explicit SensorsReader(std::unique_ptr<SensorSource> source);

    SensorsSnapshot read();

private:
    std::mutex lock_;
    std::unique_ptr<SensorSource> source_;
};

} // namespace orvalis
