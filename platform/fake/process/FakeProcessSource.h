#pragma once

#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"

#include <QHash>
#include <QList>

namespace orvalis {

// A process table the test writes by hand. Every query is counted so tests can check which
// lookups a pass made.
class FakeProcessSource final : public ProcessSource {
public:
    struct Process {
        ProcessReading reading;
        QString path;
        QString name;
        std::optional<QString> workingDirectory;
        std::optional<qint32> responsiblePID;
    };

    // The table, in listing order.
    QList<qint32> order;
    QHash<qint32, Process> processes;
    QHash<qint32, NetworkBytes> network;
    QHash<qint32, QList<int>> listening;
    QList<RunningApplication> applications;
    QHash<QString, BundleInfo> bundles;
    double bootSecondsSince1970 = 1'700'000'000;

    int pathLookups = 0;
    bool searchedSockets = false; // what the last networkCounters call was asked

    // Adds or replaces a process with usage (nullopt usage = denied).
    Process& add(qint32 pid, const QString& comm, const QString& path, std::optional<RusageSample> usage,
                 qint32 ppid = 1);
    void remove(qint32 pid);

    QList<qint32> allPIDs() override { return order; }
    ProcessReading read(qint32 pid) override;
    QString path(qint32 pid) override;
    QString name(qint32 pid) override;
    std::optional<QString> workingDirectory(qint32 pid) override;
    std::optional<qint32> responsiblePID(qint32 pid) override;
    std::optional<quint64> startTime(qint32 pid) override;
    std::optional<double> startSecondsSince1970(qint32 pid) override;
    QHash<qint32, NetworkBytes> networkCounters(bool placeNewSockets) override
    {
        searchedSockets = placeNewSockets;
        return network;
    }
    QHash<qint32, QList<int>> listeningPorts() override { return listening; }
    QList<RunningApplication> runningApplications() override { return applications; }
    std::optional<BundleInfo> bundleInfo(const QString& bundlePath) override;
};

// Records signals instead of sending them; identity checks run against a FakeProcessSource.
class FakeProcessControl final : public ProcessControl {
public:
    struct Sent {
        qint32 pid;
        int sig;
        bool operator==(const Sent&) const = default;
    };

    explicit FakeProcessControl(FakeProcessSource& source) : source_(source) {}

    QList<Sent> sent;

    bool signal(qint32 pid, quint64 expectedStartTime, int sig) override;
    // Signals through the handle are recorded in `sent`; the process runs while the table
    // still lists it with that start time.
    std::unique_ptr<ProcessHandle> hold(qint32 pid, quint64 expectedStartTime, bool ownProcessOnly) override;
    bool terminateApplication(const RunningApplication& application, bool force) override;

private:
    FakeProcessSource& source_;
};

} // namespace orvalis
