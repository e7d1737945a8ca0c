/*
 * Plain value types for one sensors reading: fans, named temperatures, the summary temperatures
 * and peripheral batteries. Equality is defaulted field by field, and qHash overloads are declared
 * beside each type so it can key Qt hash containers and sets.
 */
#pragma once

#include "app/Core/Values/RawValue.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

struct FanReading {
    int id = 0;             // fan index
    QString name;
    double rpm = 0;
    double minRPM = 0;
    double maxRPM = 0;

    bool operator==(const FanReading&) const = default;
};
size_t qHash(const FanReading& fan, size_t seed = 0) noexcept;

struct TemperatureReading {
    QString name;
    double celsius = 0;

    // A reading's identity is its name, so two sensors reported under one name share an id.
    const QString& id() const { return name; }
    bool operator==(const TemperatureReading&) const = default;
};
size_t qHash(const TemperatureReading& reading, size_t seed = 0) noexcept;

struct SensorsSnapshot {
    // Empty when no value was read, as distinct from a reading of zero.
    std::optional<double> cpuCelsius;
    std::optional<double> gpuCelsius;
    std::optional<double> socCelsius;
    QList<FanReading> fans;
    QList<TemperatureReading> temperatures;
};

struct PeripheralBattery {
    enum class Kind { mouse, keyboard, trackpad, headphones, other };

    QString name;
    int percent = 0;
    Kind kind = Kind::other;

    // As with temperatures, a battery is identified by its name alone, not by its kind or level.
    const QString& id() const { return name; }
    bool operator==(const PeripheralBattery&) const = default;
};

QString rawValue(PeripheralBattery::Kind kind);
template <>
std::optional<PeripheralBattery::Kind> fromRawValue<PeripheralBattery::Kind>(QStringView raw);
template <>
QList<PeripheralBattery::Kind> allCases<PeripheralBattery::Kind>();
// The definition hashes the kind's raw name, so it agrees with rawValue.
size_t qHash(PeripheralBattery::Kind kind, size_t seed = 0) noexcept;
size_t qHash(const PeripheralBattery& battery, size_t seed = 0) noexcept;

} // namespace orvalis
