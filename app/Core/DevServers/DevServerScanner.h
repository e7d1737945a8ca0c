#pragma once

#include "app/Core/DevServers/DevServer.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "platform/OwnerRules.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Date.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace orvalis {

// Finds the development servers of the machine: processes that listen on a TCP port with a
// working directory below the user's home. Names each after its folder, groups them by
// project and remembers when each last did work, so the idle rule of DevServer.h can apply.
// One scanner lives as long as the app run; it is used on the sampler queue only.
class DevServerScanner {
public:
    // `source` gives the listeners and per-process facts (the sampler's own source: same
    // queue). `apps`, when given, says which executables are desktop applications; those are
    // not dev servers. `home` defaults to the canonical form of the user's home folder.
    explicit DevServerScanner(ProcessSource& source, OwnerRules* apps = nullptr,
                              const Clock& clock = Clock::system(), QString home = {});

    // Listening TCP ports by pid from the last scan (empty before the first).
    const QHash<qint32, QList<int>>& portsByPID() const { return portsByPID_; }

    // Reads the listeners afresh and returns the servers among them, grouped into projects:
    // servers largest memory first, projects by summed memory, largest first. `processes` and
    // `parents` come from the same process pass; they give the memory and processor figures
    // of each server's process tree.
    QList<DevProject> scan(const QHash<qint32, ProcessUsage>& processes, const QHash<qint32, qint32>& parents);

    enum class StopResult {
        signalled, // SIGTERM reached the very process that was listed
        gone,      // no process with that identity is left (exited, pid reused, not ours)
        refused,   // never stoppable: pid ≤ 1, this program, or no identity was read
    };
    // Runs `task` after `delay` on some other thread.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;
    static constexpr std::chrono::milliseconds killDelay{3000};

    // Stops a listed server: pins its process by the identity read at scan time, sends SIGTERM,
    // and `killDelay` later sends SIGKILL through the same pin only if that process still
    // runs. Returns at once. `later` defaults to a detached timer thread.
    static StopResult stop(const DevServer& server, ProcessControl& control, const Scheduler& later = {});

private:
    bool isApplication(const QString& executable, const QString& processName) const;

    ProcessSource& source_;
    OwnerRules* apps_;
    const Clock& clock_;
    QString home_;
    QHash<qint32, QList<int>> portsByPID_;
    QHash<qint32, Date> lastActive_;
    QHash<qint32, Date> firstSeen_;
    Date launchDate_;
};

} // namespace orvalis
