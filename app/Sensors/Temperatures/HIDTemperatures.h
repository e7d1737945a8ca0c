#pragma once

#include "platform/HidTemperatureSource.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace orvalis {

// The temperature sensors of the HID event system, chosen once when the object is made.
// Not thread-safe; the sensors reader serialises its use.
class HIDTemperatures final {
public:
    // No object without a source or without any usable sensor.
    static std::unique_ptr<HIDTemperatures> open(std::unique_ptr<HidTemperatureSource> source);

    // The current temperature per sensor name, averaged over the sensors that share the name.
    // Readings outside 0 < t <= 150 are ignored; names without a usable reading are absent.
    QHash<QString, double> read();

private:
    struct Sensor {
        QString name;
        std::size_t service = 0;
    };

    HIDTemperatures(std::unique_ptr<HidTemperatureSource> source, QList<Sensor> sensors)
        : source_(std::move(source)), sensors_(std::move(sensors))
    {
    }

    std::unique_ptr<HidTemperatureSource> source_;
    QList<Sensor> sensors_;
};

} // namespace orvalis
