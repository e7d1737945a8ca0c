/*
 * Turns the model's current values into the short text beside each sidebar row, where an empty
 * string shows no badge. Before the first rates exist, the overview, and any metric page that
 * needs rates, read as not measured. Every other item is handled by its own case, some through
 * small helpers for memory share, battery, temperature and counts.
 */
#include "app/UI/Router/SidebarBadge.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Texts/PageTexts.h"

#include <cmath>

namespace orvalis {
namespace {

QString memoryBadge(const MemoryStats& memory)
{
    // The byte counts are summed before the division, without wrapping.
    const quint64 used = memory.used();
    // A total of zero gives 0% rather than a division by zero; 4 GiB used of 16 GiB gives 25.
    const double share = memory.total == 0 ? 0.0 : static_cast<double>(used) / static_cast<double>(memory.total) * 100.0;
    return Format::percent(share);
}

QString energyBadge(const BatteryStats& battery)
{
    // With a battery, its charge is shown, so 80 reads "80%"; without one, the wattage text is
    // shown instead.
    if (battery.present) return QString::number(battery.percent) + u'%';
    return PageTexts::wattageText(battery);
}

QString sensorsBadge(const std::optional<SensorsSnapshot>& sensors)
{
    if (!sensors || !sensors->cpuCelsius) return {};
    // Truncation goes toward zero, so 45.9 reads 45° and -3.7 reads -3°; when the checked
    // conversion gives no value, there is no badge.
    const auto whole = checkedInteger<qint64>(std::trunc(*sensors->cpuCelsius));
    return whole ? QString::number(*whole) + u'\u00B0' : QString();
}

QString countUnlessZero(qsizetype count)
{
    // A zero count shows nothing rather than "0".
    return count == 0 ? QString() : QString::number(count);
}

} // namespace

QString sidebarBadge(SidebarItem item, const BadgeInputs& in)
{
    const SystemSnapshot& s = in.snapshot;
    // The score is judged from the rates too.
    const std::optional<Metric> shown = metric(item);
    // The overview always needs rates; a metric page needs them only where PageTexts says so.
    if (!in.hasRates && (item == SidebarItem::overview || (shown && PageTexts::needsRates(*shown))))
        return PageTexts::notMeasured();
    switch (item) {
    case SidebarItem::overview: return QString::number(in.score);
    case SidebarItem::cpu: return Format::percent(s.cpu.total);
    case SidebarItem::memory: return memoryBadge(s.memory);
    case SidebarItem::disk: return Format::rate(s.disk.readRate + s.disk.writeRate);
    case SidebarItem::network: return Format::rate(s.network.inRate + s.network.outRate);
    case SidebarItem::gpu: return s.gpu.measured ? Format::percent(s.gpu.utilization) : PageTexts::notMeasured();
    case SidebarItem::energy: return energyBadge(s.battery);
    case SidebarItem::storage:
    case SidebarItem::aiUsage:
    case SidebarItem::sound: return {};
    case SidebarItem::devServers: {
        qsizetype servers = 0;
        for (const DevProject& project : in.projects) servers += project.servers.size();
        return countUnlessZero(servers);
    }
    case SidebarItem::sensors: return sensorsBadge(in.sensors);
    // The startup count shows even when it is zero, unlike the alert and dev server counts.
    case SidebarItem::startup: return QString::number(in.startupItems);
    case SidebarItem::alerts: return countUnlessZero(in.alerts);
    }
    // Reached only for a value outside the listed cases.
    return {};
}

} // namespace orvalis
