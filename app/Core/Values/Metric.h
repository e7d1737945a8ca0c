#pragma once

#include "app/Core/Values/RawValue.h"

#include <QHashFunctions>
#include <QString>

namespace orvalis {

// The six charted quantities; the raw value is the case name.
enum class Metric { cpu, memory, disk, network, gpu, energy };

QString rawValue(Metric metric);
template <>
std::optional<Metric> fromRawValue<Metric>(QStringView raw);
template <>
QList<Metric> allCases<Metric>();

// "CPU" and "GPU" are the same in every language; the others are localized.
QString title(Metric metric);

inline size_t qHash(Metric metric, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(metric), seed);
}

} // namespace orvalis
