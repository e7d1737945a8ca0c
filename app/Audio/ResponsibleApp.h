#pragma once

#include "platform/ProcessSource.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace orvalis {

// A running application as the owner rules see it.
struct RunningApp {
    qint32 pid = 0;
    QString bundleID;    // "" when the app has none
    QString name;        // display name
    QString bundlePath;  // "" when the app has no bundle
    bool regular = true; // an app with windows of its own, shown to the user as an app

    bool operator==(const RunningApp&) const = default;
};

// Which running app an audio process belongs to.
namespace ResponsibleApp {

// What the owner rules ask of the running system.
struct Lookups {
    // The running application with exactly this pid, whatever its kind; absent when none.
    std::function<std::optional<RunningApp>(qint32 pid)> application;
    // The process the system holds responsible for this one; absent when it does not say.
    std::function<std::optional<qint32>(qint32 pid)> responsiblePID;
};

// The app owning the process: itself when it is a regular app, else the regular app the system
// holds responsible for it, else the regular app whose bundle id is the longest dotted prefix
// of the process's bundle id (the first listed on a tie). Absent when no rule finds one.
std::optional<RunningApp> owner(qint32 pid, const std::optional<QString>& bundleID,
                                const QList<RunningApp>& regularApps, const Lookups& lookups);

// The running applications of the process backend, oldest first, with their display names.
QList<RunningApp> regularApps(ProcessSource& processes);

// Lookups over the process backend; `apps` is the list regularApps() gave.
Lookups lookups(ProcessSource& processes, const QList<RunningApp>& apps);

// The system's short name of the process; absent when unreadable.
std::optional<QString> processName(ProcessSource& processes, qint32 pid);

} // namespace ResponsibleApp
} // namespace orvalis
