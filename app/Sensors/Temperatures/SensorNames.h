#pragma once

#include "platform/SensorSource.h"

#include <QStringList>

namespace orvalis {

// The names the Sensors page shows, formed from what each channel measures rather than from a
// driver's own words:
//   - a family per kind: "CPU", "GPU", "Drive", "Wi-Fi", "Battery", "Mainboard"; other sensors
//     keep their driver's name. When several devices share a family they are numbered in the
//     source's order ("GPU 1", "GPU 2").
//   - then the channel: "Die" for the processor package, "Core N" for cores numbered 1… per
//     device in channel order (core ids are sparse on hybrid parts), otherwise the channel's
//     label, or "Sensor N" when an unlabelled device has several channels.
//   - fans of a graphics card are "GPU Fan" (with the card's number); other fans keep their
//     label, else are "Fan" when the machine has one and "Fan 1", "Fan 2"… otherwise.
// Names are unique: a repeat gets " 2", " 3"….
struct SensorNames {
    QStringList temperatures; // one per sensor, in the given order
    QStringList fans;         // one per fan, in the given order

    static SensorNames of(const QList<TemperatureSensor>& sensors, const QList<Fan>& fans);
};

} // namespace orvalis
