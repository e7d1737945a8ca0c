#pragma once

#include "app/Core/DevServers/DevServer.h"
#include "app/Core/Values/Metric.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "app/UI/Kit/PendingQuit.h"

#include <QList>
#include <QString>

#include <functional>

// Texts more than one page shows the same way: the popover, the app lists, the overview, the
// sidebar and the metric pages read them from here so that they never drift apart.
namespace orvalis::PageTexts {

// What a reading without a source shows: an en dash, never a zero that was not measured.
const QString& notMeasured();
// Whether `metric`'s figure is a share or rate of change, which the first raw sample, with
// nothing to compare it with, does not have yet.
bool needsRates(Metric metric);

// "9.5 W" below 10 W, "12 W" from there on (and for a value that is not a number).
QString wattageText(double watts);
// The machine's draw as above, or "–" when no source measures it.
QString wattageText(const BatteryStats& battery);
// The graphics device's name, or "No GPU found" on a machine without one.
QString gpuName(const GPUStats& gpu);

// "Quit %@…" / "Force Quit %@…", the context-menu items.
QString quitMenuTitle(const AppUsage& app, bool force);
// The confirmation for quitting `app`; `quit` runs with the app as it was when asked, and only
// once the user confirmed.
PendingQuit quitRequest(const AppUsage& app, bool force, std::function<void(const AppUsage&, bool)> quit);

// The stop-idle-servers alert over a captured list.
QString stopIdleTitle(const QList<DevServer>& servers);
// "vite :5173,5174", one line per server; names are shown as read.
QString stopIdleMessage(const QList<DevServer>& servers);

} // namespace orvalis::PageTexts
