/*
 * Maps each alert kind to its raw string and back, builds the settings key of its switch, and
 * hashes kinds and whole alerts for Qt containers.
 */
#include "app/Core/Alerts/HealthAlert.h"

#include "app/Core/Values/Hashing.h"

#include <QHashFunctions>

namespace orvalis {

QString rawValue(HealthAlert::Kind kind)
{
    switch (kind) {
    case HealthAlert::Kind::cpu: return QStringLiteral("cpu");
    case HealthAlert::Kind::memoryGrowth: return QStringLiteral("memoryGrowth");
    case HealthAlert::Kind::disk: return QStringLiteral("disk");
    case HealthAlert::Kind::network: return QStringLiteral("network");
    case HealthAlert::Kind::diskSpace: return QStringLiteral("diskSpace");
    case HealthAlert::Kind::memoryPressure: return QStringLiteral("memoryPressure");
    case HealthAlert::Kind::aiPlanLimit: return QStringLiteral("aiPlanLimit");
    }
    // Reached only by a value outside the listed cases, which gets an empty string.
    return {};
}

template <>
QList<HealthAlert::Kind> allCases<HealthAlert::Kind>()
{
    using K = HealthAlert::Kind;
    return {K::cpu, K::memoryGrowth, K::disk, K::network, K::diskSpace, K::memoryPressure, K::aiPlanLimit};
}

// A linear search over all cases comparing raw strings: "memoryGrowth" gives Kind::memoryGrowth,
// an unknown string gives none.
template <>
std::optional<HealthAlert::Kind> fromRawValue<HealthAlert::Kind>(QStringView raw)
{
    for (HealthAlert::Kind kind : allCases<HealthAlert::Kind>()) {
        if (raw == rawValue(kind)) return kind;
    }
    return std::nullopt;
}

QString defaultsKey(HealthAlert::Kind kind)
{
    return QStringLiteral("alert.") + rawValue(kind);
}

size_t qHash(HealthAlert::Kind kind, size_t seed) noexcept
{
    return ::qHash(int(kind), seed);
}

// Folds every field in turn, each result seeding the next; the date enters by its seconds since
// 1970.
size_t qHash(const HealthAlert& alert, size_t seed) noexcept
{
    seed = ::qHash(alert.id, seed);
    seed = qHash(alert.kind, seed);
    seed = hashOptional(alert.appName, seed);
    seed = hashOptional(alert.bundlePath, seed);
    seed = ::qHash(alert.title, seed);
    seed = ::qHash(alert.detail, seed);
    return hashDouble(alert.date.secondsSince1970, seed);
}

} // namespace orvalis
