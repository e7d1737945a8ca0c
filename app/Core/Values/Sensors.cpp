/*
 * Defines hashing for the sensor values and the name mapping for peripheral kinds. Each hash
 * chains a seed through the fields in order, passing doubles through hashDouble so that 0 and -0,
 * which the defaulted == treats as equal, also hash alike. A kind's raw name comes from a switch,
 * and parsing scans allCases comparing each raw value.
 */
#include "app/Core/Values/Sensors.h"

#include "app/Core/Values/Hashing.h"

namespace orvalis {

size_t qHash(const FanReading& fan, size_t seed) noexcept
{
    seed = ::qHash(fan.id, seed);
    seed = ::qHash(fan.name, seed);
    seed = hashDouble(fan.rpm, seed);
    seed = hashDouble(fan.minRPM, seed);
    return hashDouble(fan.maxRPM, seed);
}

size_t qHash(const TemperatureReading& reading, size_t seed) noexcept
{
    // Only the two fields that == compares feed the hash, name first and then celsius.
    return hashDouble(reading.celsius, ::qHash(reading.name, seed));
}

QString rawValue(PeripheralBattery::Kind kind)
{
    using Kind = PeripheralBattery::Kind;
    switch (kind) {
    case Kind::mouse: return QStringLiteral("mouse");
    case Kind::keyboard: return QStringLiteral("keyboard");
    case Kind::trackpad: return QStringLiteral("trackpad");
    case Kind::headphones: return QStringLiteral("headphones");
    case Kind::other: return QStringLiteral("other");
    }
    return QString();
}

template <>
QList<PeripheralBattery::Kind> allCases<PeripheralBattery::Kind>()
{
    using Kind = PeripheralBattery::Kind;
    return {Kind::mouse, Kind::keyboard, Kind::trackpad, Kind::headphones, Kind::other};
}

template <>
std::optional<PeripheralBattery::Kind> fromRawValue<PeripheralBattery::Kind>(QStringView raw)
{
    for (auto kind : allCases<PeripheralBattery::Kind>()) {
        if (raw == rawValue(kind)) return kind;
    }
    return std::nullopt;
}

size_t qHash(PeripheralBattery::Kind kind, size_t seed) noexcept
{
    // The kind is hashed by its raw name rather than by its enumerator value.
    return ::qHash(rawValue(kind), seed);
}

size_t qHash(const PeripheralBattery& battery, size_t seed) noexcept
{
    seed = ::qHash(battery.name, seed);
    seed = ::qHash(battery.percent, seed);
    return qHash(battery.kind, seed);
}

} // namespace orvalis
