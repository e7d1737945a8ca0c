#include "app/UI/Popover/MenuBarLists.h"

#include "app/Core/Model/Format.h"
#include "app/Core/Model/L10n.h"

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
    std::stable_sort(rows.begin(), rows.end(), [](const TopAppRow& a, const TopAppRow& b) { return a.figure > b.figure; });
    // A top figure of 0 would divide by zero; a tiny floor leaves every bar empty instead.
    const double scale = rows.isEmpty() ? 1 : std::max(rows.first().figure, 0.0001);
    rows.resize(std::min<qsizetype>(rows.size(), topAppCount));
    for (TopAppRow& row : rows) row.fraction = row.figure / scale;
    return rows;
}

QString quitMenuTitle(const AppUsage& app, bool force)
{
    return force ? L10n::format("Force Quit %@\u2026", app.name) : L10n::format("Quit %@\u2026", app.name);
}

PendingQuit quitRequest(const AppUsage& app, bool force, std::function<void(const AppUsage&, bool)> quit)
{
    const qint64 processes = app.processes.size();
    QString title = force ? L10n::format("Force quit %@?", app.name) : L10n::format("Quit %@?", app.name);
    QString message = force ? L10n::format("%lld processes will close. Unsaved work will be lost.", processes)
                            : L10n::format("%lld processes will close.", processes);
    return PendingQuit::make(std::move(title), std::move(message), force,
                             [app, force, quit = std::move(quit)] { quit(app, force); });
}

DevServerList devServers(const QList<DevProject>& projects, Date now)
{
    DevServerList list;
    for (const DevProject& project : projects) list.servers.append(project.servers);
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
    if (isIdle(server, now)) return L10n::format("idle %@", Format::duration(now.timeIntervalSince(server.lastActive)));
    return Format::memory(double(server.memory));
}

QString stopIdleTitle(const QList<DevServer>& servers)
{
    return L10n::format("Stop %lld idle servers?", qint64(servers.size()));
}

QString stopIdleMessage(const QList<DevServer>& servers)
{
    QStringList lines;
    for (const DevServer& server : servers) {
        QStringList ports;
        for (const int port : server.ports) ports.append(QString::number(port));
        lines.append(server.name + QStringLiteral(" :") + ports.join(u','));
    }
    return lines.join(u'\n');
}

QString alertOwnerName(const std::optional<QString>& appName)
{
    return appName ? *appName : AppUsage::systemOwnerKey.toString();
}

} // namespace orvalis::MenuBarLists
