/*
 * Works out what the popover's top-apps, dev-server and alert rows show from plain data, without
 * any widget. topApps drops system entries, ranks the rest and scales each bar against the leader.
 * devServers pools every project's servers by memory and picks out the idle ones. The remaining
 * helpers turn one server into its ports text, tooltip, URL and figure.
 */
#include "app/UI/Popover/MenuBarLists.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"

#include <algorithm>

namespace orvalis::MenuBarLists {

QList<Metric> pickerMetrics()
{
    return {Metric::cpu, Metric::memory, Metric::energy, Metric::network};
}

QList<TopAppRow> topApps(const QList<AppUsage>& apps, Metric metric)
{
    QList<TopAppRow> rows;
    rows.reserve(apps.size());
    for (const AppUsage& app : apps) {
        if (app.isSystem()) continue;
        rows.append({app, app.value(metric), 0});
    }
    // Sorting comes before trimming, so the scale below is taken from the largest figure of all
    // non-system apps and the cut keeps the topAppCount largest.
    std::stable_sort(rows.begin(), rows.end(), [](const TopAppRow& a, const TopAppRow& b) { return a.figure > b.figure; });
    // A top figure of 0 would divide by zero; a tiny floor leaves every bar empty instead.
    const double scale = rows.isEmpty() ? 1 : std::max(rows.first().figure, 0.0001);
    rows.resize(std::min<qsizetype>(rows.size(), topAppCount));
    // The first row holds the largest figure, so figures 800, 400 and 200 give fills 1, 0.5 and
    // 0.25.
    for (TopAppRow& row : rows) row.fraction = row.figure / scale;
    return rows;
}

DevServerList devServers(const QList<DevProject>& projects, Date now)
{
    DevServerList list;
    for (const DevProject& project : projects) list.servers.append(project.servers);
    // Sorting before the idle pass is what gives `idle` the same most-memory-first order as
    // `servers`.
    std::stable_sort(list.servers.begin(), list.servers.end(),
                     [](const DevServer& a, const DevServer& b) { return a.memory > b.memory; });
    for (const DevServer& server : list.servers)
        if (isIdle(server, now)) list.idle.append(server);
    return list;
}

QString portsText(const DevServer& server)
{
    QStringList ports;
    for (const int port : server.ports) ports.append(u':' + QString::number(port));
    return ports.join(u' ');
}

QString openTooltip(const DevServer& server)
{
    return L10n::format("Open localhost:%@", server.ports.isEmpty() ? QString() : QString::number(server.ports.first()));
}

std::optional<QUrl> localhostUrl(const DevServer& server)
{
    if (server.ports.isEmpty()) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(server.ports.first());
    return url;
}

QString serverFigure(const DevServer& server, Date now)
{
    // An idle server shows the time since lastActive in place of its memory.
    if (isIdle(server, now)) return L10n::format("idle %@", Format::duration(now.timeIntervalSince(server.lastActive)));
    return Format::memory(double(server.memory));
}

QString alertOwnerName(const std::optional<QString>& appName)
{
    return appName ? *appName : AppUsage::systemOwnerKey.toString();
}

} // namespace orvalis::MenuBarLists
