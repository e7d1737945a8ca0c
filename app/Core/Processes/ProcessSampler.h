#pragma once

#include "Helper/Shared/Rusage/RusageSample.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "platform/OwnerRules.h"
#include "platform/ProcessSource.h"
#include "platform/runtime/Clock.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace orvalis {

// Turns every running process into a ProcessUsage and groups them into one AppUsage per owning
// app. A process's rates are the change of its counters divided by the time between its own two
// readings: each reading is stamped when it is taken, since on a busy machine a pass can take
// seconds and the time between two readings of one process is not that between two passes.
// The sampler keeps that state; it is used only on the sampler queue and takes no locks, except
// that a stop may be asked from any thread.
class ProcessSampler final {
public:
    // Asked once per pass with every pid this account could not read; answers those it can.
    using PrivilegedRusage = std::function<RusageMap(const QList<qint32>& pids)>;

    struct Previous {
        quint64 cpuNanos = 0;
        quint64 read = 0;
        quint64 written = 0;
        quint64 energy = 0;
        quint64 at = 0; // when it was read, nanoseconds on the monotonic clock
        bool operator==(const Previous&) const = default;
    };

    struct Owner {
        QString key;
        QString name;
        std::optional<QString> bundlePath;
        bool operator==(const Owner&) const = default;
    };

    struct Identity {
        QString comm;
        quint64 start = 0; // nanoseconds since boot; 0 when it was never readable
        QString path;
        QString name;
        Owner owner;
    };

    // The key, and name, of the operating system's own processes.
    static inline const QString systemOwnerKey = AppUsage::systemOwnerKey.toString();

    // Without a privileged function denied processes are listed with zero usage.
    ProcessSampler(ProcessSource& source, OwnerRules& rules, const Clock& clock,
                   PrivilegedRusage privilegedRusage = {});

    // One pass. `ports` holds the listening ports of each pid from the last dev-server scan.
    // Empty once a stop was asked.
    QList<AppUsage> sample(const QHash<qint32, QList<int>>& ports);

    // Whether passes look for the owners of sockets not placed before (on by default). Without
    // it, traffic is counted only for the processes already known to hold its sockets.
    void setSocketOwnerSearch(bool search) { searchSocketOwners_ = search; }

    // From any thread: the pass in flight is abandoned at its next process, and later passes
    // read nothing. For quitting.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }

    // Parent pid of every process listed in the last pass.
    const QHash<qint32, qint32>& parents() const { return parents_; }
    // Bundle path of each running application by pid ("" when it has none).
    const QHash<qint32, QString>& bundlePathByPID() const { return bundlePathByPID_; }
    // Who each listed pid was in the last pass (its start time makes signals identity-checked).
    const QHash<qint32, Identity>& identities() const { return identities_; }
    const QHash<qint32, Previous>& previous() const { return previous_; }
    const QHash<qint32, NetworkBytes>& previousNet() const { return previousNet_; }

private:
    QString nameOf(qint32 pid, const QString& path);
    Owner ownerOf(qint32 pid, const QString& path, const QString& name);
    Owner makeOwner(const QString& path, const QString& fallbackName, const QString& context);
    void updateRunningApplications();

    ProcessSource& source_;
    OwnerRules& rules_;
    const Clock& clock_;
    PrivilegedRusage privilegedRusage_;

    QHash<qint32, Previous> previous_;
    QHash<qint32, NetworkBytes> previousNet_;
    quint64 netAt_ = 0; // when previousNet_ was read
    bool searchSocketOwners_ = true;
    std::atomic<bool> stop_{false};
    QHash<QString, Owner> ownerCache_;
    QHash<qint32, qint32> parents_;
    QHash<qint32, QString> bundlePathByPID_;
    QHash<qint32, quint64> bundleStartByPID_;
    QHash<QString, qint32> mainPIDByBundlePath_;
    QHash<qint32, Identity> identities_;
    std::vector<qint32> listed_; // this pass's pids, sorted
    std::vector<qint32> listedBefore_; // the last finished pass's
    std::vector<qint32> vanished_;
};

} // namespace orvalis
