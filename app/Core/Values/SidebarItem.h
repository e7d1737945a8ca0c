#pragma once

#include "app/Core/Values/Metric.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace orvalis {

// The pages of the main window. The raw value (the case name) also names pages in deep links,
// in the widget snapshot and in the app model's selection.
enum class SidebarItem {
    overview,
    cpu,
    memory,
    disk,
    network,
    gpu,
    energy,
    storage,
    aiUsage,
    devServers,
    sound,
    sensors,
    startup,
    alerts,
};

QString rawValue(SidebarItem item);
template <>
std::optional<SidebarItem> fromRawValue<SidebarItem>(QStringView raw);
template <>
QList<SidebarItem> allCases<SidebarItem>();

QString title(SidebarItem item);
// Symbol name; the UI maps it to an icon file.
QString symbol(SidebarItem item);
// Named system colour ("red", "blue", ...); the UI maps it to a QColor.
QString colorName(SidebarItem item);
// The metric a page charts, or none for pages that chart no metric.
std::optional<Metric> metric(SidebarItem item);

inline size_t qHash(SidebarItem item, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(item), seed);
}

} // namespace orvalis
