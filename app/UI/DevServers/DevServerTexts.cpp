/*
 * Builds the Dev Servers page's wording from DevProject and DevServer values: which servers are
 * idle, each row's status and ports, per-project counts and summed memory, localhost links, and
 * the texts of a stop's confirmation and outcome. None of these functions keeps state. Where
 * idleness or uptime matters, the current time is passed in, so the same inputs always give the
 * same text.
 */
#include "app/UI/DevServers/DevServerTexts.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Health/HealthReport.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"

#include <QStringList>

namespace orvalis::DevServerTexts {

namespace {

// Joins the bare port numbers with the given separator; no ports give an empty string.
QString joinedPorts(const QList<int>& ports, const QString& separator)
{
    QStringList texts;
    texts.reserve(ports.size());
    for (int port : ports) texts.append(QString::number(port));
    return texts.join(separator);
}

using StopResult = DevServerScanner::StopResult;

} // namespace

// Projects are walked in order and then their servers, and isIdle decides for each server against
// `now`.
QList<DevServer> idle(const QList<DevProject>& projects, Date now)
{
    QList<DevServer> servers;
    for (const DevProject& project : projects) {
        for (const DevServer& server : project.servers) {
            if (isIdle(server, now)) servers.append(server);
        }
    }
    return servers;
}

QString status(const DevServer& server, Date now)
{
    const QString separator = QStringLiteral(" · ");
    QString text = server.runtime + separator +
                   L10n::format("up %@", Format::duration(now.timeIntervalSince(server.startedAt)));
    // A CPU figure above 1.0 is tested first, so a busy server reads "working" even when isIdle
    // would call it idle. Otherwise an idle server shows the time since lastActive, and any other
    // server shows only its runtime and uptime.
    if (server.cpu > 1.0) {
        text += separator + L10n::tr("working");
    } else if (isIdle(server, now)) {
        text += separator + L10n::format("idle %@", Format::duration(now.timeIntervalSince(server.lastActive)));
    }
    return text;
}

QString idleTitle(const QList<DevServer>& idle)
{
    return L10n::plural(idle.size(), "%lld dev server is running but idle", "%lld dev servers are running but idle");
}

QString idleDetail(const QList<DevServer>& idle)
{
    return HealthReport::idleServersDetail(idle);
}

QString rowPorts(const DevServer& server)
{
    return joinedPorts(server.ports, QStringLiteral(" "));
}

QString serverCount(const DevProject& project)
{
    return L10n::plural(project.servers.size(), "%lld server", "%lld servers");
}

quint64 memory(const QList<DevServer>& servers)
{
    // Each server's memory is widened to 64 bits before it is added; an empty list gives 0.
    uint64_t sum = 0;
    for (const DevServer& server : servers) sum = saturatingAdd(sum, uint64_t(server.memory));
    return sum;
}

std::optional<QUrl> localhostUrl(int port)
{
    if (port < 1 || port > 65535) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(port);
    return url;
}

QString stopTitle(const DevServer& server)
{
    return L10n::format("Stop %@?", server.name);
}

QString stopMessage(const DevServer& server)
{
    return L10n::format("%@ (pid %d) on port %@ will receive a stop signal.", server.runtime, qint64(server.pid),
                        joinedPorts(server.ports, QStringLiteral(", ")));
}

QString stopResult(const DevServer& server, StopResult result)
{
    switch (result) {
    case StopResult::signalled: {
        const QString freed = Format::memory(double(server.memory));
        const QString ports = joinedPorts(server.ports, QStringLiteral(", "));
        // Exactly one port takes the singular wording; any other count, zero included, takes
        // "ports … are free".
        return server.ports.size() == 1 ? L10n::format("%@ stopped. %@ and port %@ is free.", server.name, freed, ports)
                                        : L10n::format("%@ stopped. %@ and ports %@ are free.", server.name, freed, ports);
    }
    case StopResult::gone:
        return L10n::format("%@ had already exited.", server.name);
    // A refused stop leaves the switch and reaches the text after it, as does any value that
    // matches no case.
    case StopResult::refused:
        break;
    }
    return L10n::format("%@ was not stopped: Orvalis cannot tell that it is still the process that was listed.",
                        server.name);
}

QString stopAllResult(const QList<DevServer>& servers, const QList<StopResult>& results)
{
    // Only servers that really received the signal count as stopped and their memory as freed.
    QList<DevServer> stopped;
    // Results pair with servers by index up to the shorter list; a server without a result is not
    // counted as stopped, so it falls into the "others" count below.
    for (qsizetype i = 0; i < servers.size() && i < results.size(); ++i) {
        if (results[i] == StopResult::signalled) stopped.append(servers[i]);
    }
    // With 3 servers and 2 signalled, this reads "2 servers stopped. <memory> freed. 1 had already
    // exited or could not be stopped."
    QString text = L10n::plural(stopped.size(), "%lld server stopped. %@ freed.", "%lld servers stopped. %@ freed.",
                                Format::memory(double(memory(stopped))));
    const qsizetype others = servers.size() - stopped.size();
    if (others > 0) text += QLatin1Char(' ') + L10n::format("%lld had already exited or could not be stopped.", qint64(others));
    return text;
}

} // namespace orvalis::DevServerTexts
