#pragma once

#include "app/Core/DevServers/DevServer.h"
#include "app/Core/Values/Metric.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "platform/runtime/Date.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the popover's three lists show, worked out from the published state without any view.
namespace orvalis::MenuBarLists {

// The metrics the top-apps picker offers, in order; the picker opens on memory.
QList<Metric> pickerMetrics();
inline constexpr Metric initialMetric = Metric::memory;
inline constexpr int topAppCount = 5;

struct TopAppRow {
    AppUsage app;
    double figure = 0;   // the app's figure for the metric; ranks, scales and is printed
    double fraction = 0; // figure ÷ the top figure, the bar's fill
};

// The heaviest apps by `metric`, without the system's own entry: largest first (equal figures
// keep the snapshot's order), at most topAppCount, each with its bar fill against the first.
QList<TopAppRow> topApps(const QList<AppUsage>& apps, Metric metric);

inline constexpr int shownServerCount = 3;

struct DevServerList {
    QList<DevServer> servers; // of every project, most memory first
    QList<DevServer> idle;    // the idle ones among all of them, in the same order

    // The rows shown and how many more the overflow link counts.
    QList<DevServer> shown() const { return servers.mid(0, shownServerCount); }
    qsizetype more() const { return std::max<qsizetype>(0, servers.size() - shownServerCount); }
};

DevServerList devServers(const QList<DevProject>& projects, Date now);

// ":3000 :3001"; empty without ports.
QString portsText(const DevServer& server);
// "Open localhost:3000"; the port is empty without one.
QString openTooltip(const DevServer& server);
// http://localhost:<first port>, none without ports.
std::optional<QUrl> localhostUrl(const DevServer& server);
// "idle 42 min" for an idle server, else its memory.
QString serverFigure(const DevServer& server, Date now);

inline constexpr int shownAlertCount = 2;

// The name an alert's icon and row go by: its app, else the system's.
QString alertOwnerName(const std::optional<QString>& appName);

} // namespace orvalis::MenuBarLists

namespace orvalis {

// What the recent-alerts list shows of an alert.
struct RecentAlert {
    QString title;
    std::optional<QString> appName;
    std::optional<QString> bundlePath;
    Date date;

    bool operator==(const RecentAlert&) const = default;
};

} // namespace orvalis
