#pragma once

#include "app/Core/DevServers/DevServer.h"
#include "app/Core/DevServers/DevServerScanner.h"
#include "platform/runtime/Date.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the Dev Servers page says, worked out from the published projects without any view.
namespace orvalis::DevServerTexts {

// Every idle server of every project, in page order (projects, then their servers).
QList<DevServer> idle(const QList<DevProject>& projects, Date now);

// "node · up 3 h · idle 45 min", "node · up 2 min · working" or "node · up 5 s".
QString status(const DevServer& server, Date now);

// "%lld dev servers are running but idle" and "Stopping them frees %@ and ports %@.".
QString idleTitle(const QList<DevServer>& idle);
QString idleDetail(const QList<DevServer>& idle);

// The ports of a row, joined with spaces: "3000 5173".
QString rowPorts(const DevServer& server);
// "%lld servers" under a project's name.
QString serverCount(const DevProject& project);
quint64 memory(const QList<DevServer>& servers);

// http://localhost:<port>, only for a port a URL can carry (1–65535).
std::optional<QUrl> localhostUrl(int port);

// The one-server confirmation.
QString stopTitle(const DevServer& server);
QString stopMessage(const DevServer& server);
// What the page reports after the stop of one server, following what became of it.
QString stopResult(const DevServer& server, DevServerScanner::StopResult result);

// What the page reports after stopping the idle servers (the confirmation's texts are the
// popover's, in PageTexts).
QString stopAllResult(const QList<DevServer>& servers, const QList<DevServerScanner::StopResult>& results);

} // namespace orvalis::DevServerTexts
