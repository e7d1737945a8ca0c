#pragma once

#include "app/Core/Values/RawValue.h"
#include "platform/runtime/Date.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace orvalis {

// A condition worth telling the user about, raised by the alert engine or the AI-usage store.
struct HealthAlert {
    enum class Kind { cpu, memoryGrowth, disk, network, diskSpace, memoryPressure, aiPlanLimit };

    QUuid id;
    Kind kind = Kind::cpu;
    // The app's display name; absent for machine-wide kinds.
    std::optional<QString> appName;
    std::optional<QString> bundlePath;
    QString title;
    QString detail;
    // Wall-clock time the alert was raised.
    Date date;

    bool operator==(const HealthAlert&) const = default;
};

// The case name: "cpu", "memoryGrowth", ...
QString rawValue(HealthAlert::Kind kind);
template <>
std::optional<HealthAlert::Kind> fromRawValue<HealthAlert::Kind>(QStringView raw);
template <>
QList<HealthAlert::Kind> allCases<HealthAlert::Kind>();

// The settings key of the kind's switch: "alert." followed by the raw value. A Bool; absent
// counts as on.
QString defaultsKey(HealthAlert::Kind kind);

size_t qHash(HealthAlert::Kind kind, size_t seed = 0) noexcept;
size_t qHash(const HealthAlert& alert, size_t seed = 0) noexcept;

} // namespace orvalis
