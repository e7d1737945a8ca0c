/*
 * Maps each Metric to its stored name and its shown title: rawValue and allCases list the six
 * cases, fromRawValue looks a name up by comparing it with each case's raw value, and title gives
 * the words shown in charts and lists.
 */
#include "app/Core/Values/Metric.h"

#include "app/Core/Values/L10n.h"

namespace orvalis {

QString rawValue(Metric metric)
{
    switch (metric) {
    case Metric::cpu: return QStringLiteral("cpu");
    case Metric::memory: return QStringLiteral("memory");
    case Metric::disk: return QStringLiteral("disk");
    case Metric::network: return QStringLiteral("network");
    case Metric::gpu: return QStringLiteral("gpu");
    case Metric::energy: return QStringLiteral("energy");
    }
    // Reached only for a value outside the six enumerators, which has no name.
    return QString();
}

template <>
QList<Metric> allCases<Metric>()
{
    return {Metric::cpu, Metric::memory, Metric::disk, Metric::network, Metric::gpu, Metric::energy};
}

template <>
std::optional<Metric> fromRawValue<Metric>(QStringView raw)
{
    // A linear search over the six cases in declaration order: "cpu" gives Metric::cpu, while
    // "CPU" gives none.
    for (Metric metric : allCases<Metric>()) {
        if (raw == rawValue(metric)) return metric;
    }
    return std::nullopt;
}

QString title(Metric metric)
{
    switch (metric) {
    case Metric::cpu: return QStringLiteral("CPU");
    case Metric::memory: return L10n::tr("Memory");
    case Metric::disk: return L10n::tr("Disk");
    case Metric::network: return L10n::tr("Network");
    case Metric::gpu: return QStringLiteral("GPU");
    case Metric::energy: return L10n::tr("Energy");
    }
    return QString();
}

} // namespace orvalis
