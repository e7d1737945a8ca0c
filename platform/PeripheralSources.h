#pragma once

#include "platform/PropertyValue.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace orvalis {

// Where peripheral battery levels come from. Sources never report errors: what cannot be read
// is an empty list or an absent report. Called from the sampler queue; each call may block for
// a bounded time (a system-bus query).
class PeripheralSources {
public:
    virtual ~PeripheralSources() = default;

    // One property dictionary per input device that publishes a battery, with
    // "BatteryPercent" (an integer) and "Product" (its name) when known.
    virtual QList<PropertyDictionary> batteryServices() = 0;

    // The Bluetooth report as JSON in the system profiler's shape ("SPBluetoothDataType" →
    // controllers → "device_connected" → {name: {"device_minorType", "device_batteryLevel…"}});
    // absent when there is no Bluetooth service to ask.
    virtual std::optional<QByteArray> bluetoothReport() = 0;
};

} // namespace orvalis
