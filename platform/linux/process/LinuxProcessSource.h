#pragma once

#include "Helper/Shared/Rusage/LinuxUsageReader.h"
#include "platform/ProcessSource.h"
#include "platform/linux/process/DesktopEntries.h"
#include "platform/linux/process/ProcessFileCache.h"
#include "platform/linux/process/LinuxSocketDiag.h"
#include "platform/linux/process/LinuxSocketOwners.h"

#include <QHash>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvalis {

// Process facts from <root>/proc (and the cgroup tree under <root>/sys/fs/cgroup). The per-pass
// reads go through a ProcessFileCache (descriptors kept open, status only when it can have
// changed); the executable, command line and cgroup are read once per (pid, start time) and kept.
// The /proc listing of a pass is shared with the socket owners' search. The sockets' byte
// counters move only with TCP segments, so the dump for them is taken again only when this
// network's TCP counters moved since the last one.
// Unreadable files (another user's process, hidepid) are normal: the fact is simply absent.
class LinuxProcessSource final : public ProcessSource {
public:
    // `entries` may be null: then no process is an app.
    explicit LinuxProcessSource(const QString& root = QStringLiteral("/"),
                                std::shared_ptr<DesktopEntries> entries = nullptr);
    ~LinuxProcessSource() override;
    LinuxProcessSource(const LinuxProcessSource&) = delete;
    LinuxProcessSource& operator=(const LinuxProcessSource&) = delete;

    QList<qint32> allPIDs() override;
    ProcessReading read(qint32 pid) override;
    QString path(qint32 pid) override;
    QString name(qint32 pid) override;
    std::optional<QString> workingDirectory(qint32 pid) override;
    std::optional<qint32> responsiblePID(qint32 pid) override;
    std::optional<quint64> startTime(qint32 pid) override;
    std::optional<double> startSecondsSince1970(qint32 pid) override;
    QHash<qint32, NetworkBytes> networkCounters(bool placeNewSockets) override;
    QHash<qint32, QList<int>> listeningPorts() override;
    QList<RunningApplication> runningApplications() override;
    std::optional<BundleInfo> bundleInfo(const QString& bundlePath) override;

    // The desktop entry a process was launched as, from its systemd app unit ("" when none).
    QString launchedEntryID(qint32 pid);
    DesktopEntries* desktopEntries() const { return entries_.get(); }

private:
    // What is read once per (pid, start time).
    struct Facts {
        quint64 start = 0;
        QString comm;
        qint32 ppid = 0;
        bool exeRead = false;
        QString exe;
        bool cgroupRead = false;
        QString cgroup;   // the unified hierarchy's path, "" when unknown
        // The desktop entries do not change once read: what the process was launched as, and
        // its entry, are worked out once.
        bool launchedRead = false;
        QString launched; // "" when none
        bool entryRead = false;
        const DesktopEntry* entry = nullptr;
    };

    Facts* facts(qint32 pid);
    Facts* refreshFacts(qint32 pid);
    QString readLink(qint32 pid, const char* name) const;
    const DesktopEntry* entryOf(qint32 pid);
    // The sockets of processes this account may inspect whose owners are known, with them;
    // unknown owners are searched for only when `search` is set.
    std::vector<std::pair<qint32, TcpSocketEntry>> ownedSockets(std::vector<TcpSocketEntry> sockets,
                                                                LinuxSocketOwners& owners, bool search);
    // The TCP counters of this network (segments in and out, resets, ...) as one line; none when
    // they cannot be read.
    std::optional<std::string> tcpActivity();

    QString root_;
    LinuxUsageReader usage_;
    ProcessFileCache files_;
    std::shared_ptr<DesktopEntries> entries_;
    QHash<qint32, Facts> facts_;
    QList<qint32> listed_;
    std::vector<std::int32_t> listing_; // the same, kept to list into without allocating
    std::optional<double> bootTime_;
    LinuxSocketDiag diag_;
    // The last dump with counters and the TCP activity read just before it.
    std::vector<TcpSocketEntry> traffic_;
    std::optional<std::string> trafficActivity_;
    int snmpFd_ = -1;
    // Kept apart so the two dumps do not evict each other's placed sockets.
    LinuxSocketOwners trafficOwners_;
    LinuxSocketOwners listenerOwners_;
};

} // namespace orvalis
