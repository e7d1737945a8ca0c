#pragma once

#include "app/Core/Values/Sensors.h"
#include "platform/PeripheralSources.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// Battery levels of connected peripherals (mice, keyboards, trackpads, headphones and other
// Bluetooth devices). Stateless: every read asks both sources again. The Bluetooth query may
// block the calling thread for a couple of seconds, so it runs on the sampler queue.
namespace PeripheralBatteryReader {

// The input devices that publish a battery, then the Bluetooth report; one entry per name
// (the first source wins), sorted by name as a file browser sorts.
QList<PeripheralBattery> read(PeripheralSources& sources);

// Entries from input-device property dictionaries: "BatteryPercent" must be a whole number
// (limited to 0…100) and "Product" a non-empty text.
QList<PeripheralBattery> registryBatteries(const QList<PropertyDictionary>& services);

// Entries from the Bluetooth report's JSON: per connected device its main level, else the
// lower of the left and right levels, plus a "<name> Case" entry for a charging case.
// Anything unreadable gives no entries.
QList<PeripheralBattery> parseBluetooth(QByteArrayView json);

// A level text such as "85%" or " 85 % ": '%' and ' ' trimmed from both ends, then a whole
// decimal number with an optional sign, limited to 0…100. Anything else has no level.
std::optional<int> level(const QJsonValue& value);

// The kind from words in the lowercased "<name> <minor type>": trackpad, mouse, keyboard,
// then the headphone words, tested in that order.
PeripheralBattery::Kind kind(const QString& name, const std::optional<QString>& minorType);

// Keeps the first entry of each exact name and sorts the rest by name.
QList<PeripheralBattery> mergeAndSort(const QList<PeripheralBattery>& batteries);

} // namespace PeripheralBatteryReader
} // namespace orvalis
