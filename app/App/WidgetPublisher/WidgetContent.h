#pragma once

#include "Shared/Widget/WidgetSnapshot.h"
#include "app/Core/Health/Insight.h"
#include "app/Core/Values/Metric.h"
#include "app/Core/Values/SystemSnapshot.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the widget shows, made from the app's state: fixes from the health insights, the
// heaviest apps and the four metric tiles with their last half hour.
namespace orvalis::WidgetContent {

// The values of a metric's stored minutes over the last `minutes` minutes, oldest first.
using RecentPoints = std::function<QList<double>(Metric metric, int minutes)>;

inline constexpr int maxFixes = 3;
inline constexpr int maxApps = 3;
inline constexpr int tileMinutes = 30;

// The page of the app that carries an insight's action out; the overview when the widget
// cannot (quitting an app) or there is nothing to do.
QString page(const std::optional<Insight::Action>& action);

// The first three insights, in the report's order.
QList<WidgetSnapshot::Fix> fixes(const QList<Insight>& insights);

// The three apps holding the most memory, the system's own processes left out; each app's
// fraction is relative to the first.
QList<WidgetSnapshot::TopApp> topApps(QList<AppUsage> apps);

// Processor, memory, disk and network, in this order. `volume` is the first volume of the
// sample, if any; `snapshot` needs only its processor, memory and network figures.
QList<WidgetSnapshot::Tile> tiles(const SystemSnapshot& snapshot, const std::optional<VolumeInfo>& volume,
                                  const RecentPoints& recent);

} // namespace orvalis::WidgetContent
