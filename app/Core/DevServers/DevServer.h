#pragma once

#include "platform/runtime/Date.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstdint>

namespace orvalis {

// A process that listens on a local TCP port from a folder inside the user's home.
// Identified by pid in lists.
struct DevServer {
    int32_t pid = 0;
    // Last path component of the service folder.
    QString name;
    // Last path component of the project folder; the grouping key.
    QString project;
    // Full path of the service folder.
    QString directory;
    QString runtime;
    // Listening TCP ports, ascending, without duplicates.
    QList<int> ports;
    // Bytes over the server's process tree.
    quint64 memory = 0;
    // Percent of one core over the same tree.
    double cpu = 0;
    Date startedAt;
    // When the server last did work; the reference time of the idle rule.
    Date lastActive;
    // Start time in nanoseconds since boot (ProcessSource::startTime), 0 when unreadable: the
    // identity a stop proves before it signals. Finer than `startedAt`, and never shown.
    quint64 startToken = 0;

    int32_t id() const { return pid; }

    bool operator==(const DevServer&) const = default;
};

// The servers of one project, largest memory first. Identified by name in lists.
struct DevProject {
    QString name;
    QList<DevServer> servers;

    const QString& id() const { return name; }

    bool operator==(const DevProject&) const = default;
};

// Seconds without work after which a server counts as idle.
inline constexpr double devServerIdleSeconds = 1800;

// The one idle rule every reader applies: more than 1800 s since the server last did work.
constexpr bool isIdle(const DevServer& server, Date now)
{
    return now.timeIntervalSince(server.lastActive) > devServerIdleSeconds;
}

inline size_t qHash(const DevServer& server, size_t seed = 0)
{
    return qHashMulti(seed, server.pid, server.name, server.project, server.directory, server.runtime, server.ports,
                      server.memory, server.cpu, server.startedAt.secondsSince1970, server.lastActive.secondsSince1970, server.startToken);
}

inline size_t qHash(const DevProject& project, size_t seed = 0)
{
    return qHashMulti(seed, project.name, project.servers);
}

} // namespace orvalis
