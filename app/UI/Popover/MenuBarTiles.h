#pragma once

#include "app/Core/AIUsage/AIUsageSummary.h"
#include "app/Core/Model/Metric.h"
#include "app/Core/Model/Sensors.h"
#include "app/Core/Model/SidebarItem.h"
#include "app/Core/Model/SystemSnapshot.h"
#include "platform/Date.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// One tile of the popover's grid. The title is also its identity (titles are distinct).
struct MenuBarTile {
    QString title;
    QString symbol;
    QString color; // named colour: the colour of the page the tile opens
    QString value;
    QString detail;
    std::optional<Metric> series; // drawn as a sparkline; none draws none
    SidebarItem item = SidebarItem::overview;

    bool operator==(const MenuBarTile&) const = default;
};

// The eight tiles, in grid order: processor, memory, disk, network, graphics, battery or
// power, temperature, assistant tokens. Recomputed from the state on every evaluation.
QList<MenuBarTile> menuBarTiles(const SystemSnapshot& snapshot, const std::optional<SensorsSnapshot>& sensors,
                                const AIUsageSummary& ai, Date now);

// Today's tokens of every assistant, and the tightest Codex window when one is still running.
MenuBarTile aiTile(const AIUsageSummary& ai, Date now);

// "9.5 W" below 10 W, "12 W" from there on (and for a value that is not a number).
QString wattageText(double watts);
// The machine's draw as above, or "–" when no source measures it.
QString wattageText(const BatteryStats& battery);
// What a reading without a source shows: an en dash, never a zero that was not measured.
const QString& notMeasured();
// The graphics device's name, or "No GPU found" on a machine without one.
QString gpuName(const GPUStats& gpu);

// The sparkline's fixed top: 100 for the percentage series, none (scale to the data) otherwise.
std::optional<double> sparklineMaximum(Metric metric);

} // namespace orvalis
