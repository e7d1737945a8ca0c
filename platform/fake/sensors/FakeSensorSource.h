#pragma once

#include "platform/SensorSource.h"

namespace orvalis {

// Sensors and fans set by the test; `reads` counts calls to temperatures().
class FakeSensorSource final : public SensorSource {
public:
    QList<TemperatureSensor> temperatures() override
    {
        ++reads;
        return sensors;
    }
    QList<Fan> fans() override { return fanList; }

    QList<TemperatureSensor> sensors;
    QList<Fan> fanList;
    int reads = 0;
};

} // namespace orvalis
