/*
 * Decides which running app owns an audio process. regularApps() lists the process backend's
 * applications with display names, and lookups() wraps that list and the backend's responsible-pid
 * query. owner() then tries the pid itself, then its responsible process, then the app with the
 * longest matching bundle-id prefix. The first rule that finds a regular app wins.
 */
#include "app/Audio/ResponsibleApp.h"

#include <QFileInfo>

namespace orvalis::ResponsibleApp {

namespace {

std::optional<RunningApp> regularWithPID(qint32 pid, const Lookups& lookups)
{
    // Without an application lookup, no pid resolves to an app.
    if (!lookups.application) return std::nullopt;
    std::optional<RunningApp> app = lookups.application(pid);
    if (!app || !app->regular) return std::nullopt;
    return app;
}

qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        // A high surrogate followed by a low one counts as a single character, so a prefix outside
        // the basic plane is measured as it reads.
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) ++it;
        ++count;
    }
    return count;
}

} // namespace

std::optional<RunningApp> owner(qint32 pid, const std::optional<QString>& bundleID,
                                const QList<RunningApp>& regularApps, const Lookups& lookups)
{
    if (auto own = regularWithPID(pid, lookups)) return own;

    if (lookups.responsiblePID) {
        const std::optional<qint32> responsible = lookups.responsiblePID(pid);
        // A responsible pid below 1 or equal to the process's own is skipped, since it would only
        // repeat the first rule.
        if (responsible && *responsible >= 1 && *responsible != pid) {
            if (auto app = regularWithPID(*responsible, lookups)) return app;
        }
    }

    if (!bundleID) return std::nullopt;

    const RunningApp* best = nullptr;
    qsizetype bestLength = -1;
    for (const RunningApp& app : regularApps) {
        const QString& prefix = app.bundleID;
        // The prefix must be strictly shorter and followed by a dot: app "com.ex.app" matches
        // "com.ex.app.helper" but not "com.ex.apple" or "com.ex.app" itself. Apps with no bundle
        // id never match.
        if (prefix.isEmpty() || bundleID->size() <= prefix.size()) continue;
        if (!bundleID->startsWith(prefix) || bundleID->at(prefix.size()) != QLatin1Char('.')) continue;
        const qsizetype length = characterCount(prefix);
        // The strict comparison keeps the first-listed app when two prefixes have the same length.
        if (length > bestLength) {
            best = &app;
            bestLength = length;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

QList<RunningApp> regularApps(ProcessSource& processes)
{
    QList<RunningApp> apps;
    processes.allPIDs(); // the backend lists applications from its last listing
    for (const RunningApplication& running : processes.runningApplications()) {
        RunningApp app;
        app.pid = running.pid;
        app.bundleID = running.bundleIdentifier;
        app.bundlePath = running.bundlePath;
        const std::optional<BundleInfo> info =
            running.bundlePath.isEmpty() ? std::nullopt : processes.bundleInfo(running.bundlePath);
        // Without a readable bundle name, the bundle path's base name is used, e.g.
        // "/Applications/Foo.app" gives "Foo". An empty path gives an empty name.
        app.name = info && !info->name.isEmpty() ? info->name : QFileInfo(running.bundlePath).completeBaseName();
        apps.append(app);
    }
    return apps;
}

Lookups lookups(ProcessSource& processes, const QList<RunningApp>& apps)
{
    Lookups lookups;
    // Every app the process backend lists was launched as an app: all of them are regular.
    lookups.application = [apps](qint32 pid) -> std::optional<RunningApp> {
        for (const RunningApp& app : apps)
            if (app.pid == pid) return app;
        return std::nullopt;
    };
    // The backend is captured by reference, so it must outlive the returned Lookups.
    lookups.responsiblePID = [&processes](qint32 pid) { return processes.responsiblePID(pid); };
    return lookups;
}

std::optional<QString> processName(ProcessSource& processes, qint32 pid)
{
    QString name = processes.name(pid);
    // An empty name means the system could not say, and is reported as none.
    if (name.isEmpty()) return std::nullopt;
    return name;
}

} // namespace orvalis::ResponsibleApp
