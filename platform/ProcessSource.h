#pragma once

#include "Helper/Shared/Rusage/RusageSample.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvalis {

// What one pass learns of one process from its cheap per-pass reads.
struct ProcessReading {
    bool hasInfo = false;      // the short info (parent, command name) could be read
    qint32 ppid = 0;
    QString comm;              // the kernel's short command name
    quint64 startTime = 0;     // nanoseconds since boot; 0 when unknown
    std::optional<RusageSample> usage; // absent when the process may not be read ("denied") or is gone

    bool operator==(const ProcessReading&) const = default;
};

// Byte counters of one process's network traffic since its sockets opened.
struct NetworkBytes {
    quint64 in = 0;
    quint64 out = 0;

    bool operator==(const NetworkBytes&) const = default;
};

// A process at the head of an app ("bundle"): the one the user launched.
struct RunningApplication {
    qint32 pid = 0;
    QString bundlePath;        // "" when the application has no bundle
    QString bundleIdentifier;  // "" when unknown
    quint64 startTime = 0;     // nanoseconds since boot, for identity-checked signals

    bool operator==(const RunningApplication&) const = default;
};

// The display facts of a bundle.
struct BundleInfo {
    QString path;
    QString identifier;
    QString name;              // display name, localized when the bundle says so

    bool operator==(const BundleInfo&) const = default;
};

// Facts about the machine's processes. Reading never fails: what cannot be read is absent,
// empty or zero. Used from one queue at a time (readers keep caches between passes).
class ProcessSource {
public:
    virtual ~ProcessSource() = default;

    // Every pid of the machine, in the system's order.
    virtual QList<qint32> allPIDs() = 0;
    // The per-pass reading of one process.
    virtual ProcessReading read(qint32 pid) = 0;
    // Executable path; "" when it cannot be read.
    virtual QString path(qint32 pid) = 0;
    // The system's short name of the process; "" when unknown.
    virtual QString name(qint32 pid) = 0;
    // Current working directory; absent when it cannot be read.
    virtual std::optional<QString> workingDirectory(qint32 pid) = 0;
    // The process the system holds responsible for this one (the app behind a helper);
    // absent when the system does not say.
    virtual std::optional<qint32> responsiblePID(qint32 pid) = 0;
    // Start time in nanoseconds since boot; absent when the process is gone or unreadable.
    virtual std::optional<quint64> startTime(qint32 pid) = 0;
    // Start time as a wall-clock instant in whole seconds; absent when unreadable.
    virtual std::optional<double> startSecondsSince1970(qint32 pid) = 0;

    // Byte counters of every process the account may attribute traffic to. Sockets whose
    // owner is not known yet are looked for only with `placeNewSockets` (on Linux a search
    // through every process's descriptors); without it only known owners are counted.
    virtual QHash<qint32, NetworkBytes> networkCounters(bool placeNewSockets) = 0;
    // Listening TCP ports (IPv4 and IPv6) by pid, ascending and without duplicates.
    virtual QHash<qint32, QList<int>> listeningPorts() = 0;

    // Running applications, oldest first.
    virtual QList<RunningApplication> runningApplications() = 0;
    // Display facts of the bundle at a path; absent when there is none.
    virtual std::optional<BundleInfo> bundleInfo(const QString& bundlePath) = 0;
};

} // namespace orvalis
