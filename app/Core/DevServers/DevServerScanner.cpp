/*
 * Turns processes that listen on TCP ports into dev servers grouped by project, and stops one on
 * request. scan reads the ports from the ProcessSource, drops excluded executables, desktop
 * applications and processes working outside home, then sums memory and CPU over each server's
 * process tree. firstSeen_ and lastActive_ carry state from one scan to the next, so successive
 * passes must go through the same scanner for the idle times to hold. Servers are grouped by
 * project name and sorted by memory. stop holds the process by pid and start token, sends SIGTERM,
 * and schedules a SIGKILL for one still running.
 */
#include "app/Core/DevServers/DevServerScanner.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/DevServers/DevServerRules.h"
#include "platform/runtime/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <memory>
#include <thread>

namespace orvalis {

namespace {

QString canonicalHome(QString home)
{
    // An empty argument means the user's real home folder.
    if (home.isEmpty()) home = Paths::home();
    // canonicalFilePath is empty for a folder that does not exist; the given path is then kept.
    const QString canonical = QFileInfo(home).canonicalFilePath();
    if (!canonical.isEmpty()) home = canonical;
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
    return home;
}

void runDetached(std::chrono::milliseconds delay, std::function<void()> task)
{
    // The thread is detached, so the caller returns at once and the task runs after the delay on
    // its own.
    std::thread([delay, task = std::move(task)] {
        std::this_thread::sleep_for(delay);
        task();
    }).detach();
}

} // namespace

DevServerScanner::DevServerScanner(ProcessSource& source, OwnerRules* apps, const Clock& clock, QString home)
    : source_(source), apps_(apps), clock_(clock), home_(canonicalHome(std::move(home))), launchDate_(clock.now())
{
}

bool DevServerScanner::isApplication(const QString& executable, const QString& processName) const
{
    // An interpreter can be some desktop entry's program too; what it runs is still a server.
    if (!apps_ || executable.isEmpty() || DevServerRules::isRuntimeName(processName)) return false;
    // A program some desktop entry owns is an application, not a dev server.
    return apps_->bundle(executable, QString()).has_value();
}

QList<DevProject> DevServerScanner::scan(const QHash<qint32, ProcessUsage>& processes,
                                         const QHash<qint32, qint32>& parents)
{
    // Kept in the member because the pruning after the loop tests against it.
    portsByPID_ = source_.listeningPorts();
    const Date now = clock_.now();
    const QHash<qint32, QList<qint32>> children = DevServerRules::childrenMap(parents);
    const QString homePrefix = home_ + QLatin1Char('/');

    QList<qint32> pids = portsByPID_.keys();
    // Pid order here is the order servers keep among equal memory, since the later sorts are
    // stable.
    std::sort(pids.begin(), pids.end());
    QList<DevServer> servers;
    for (const qint32 pid : std::as_const(pids)) {
        const QString executable = source_.path(pid);
        const auto usage = processes.constFind(pid);
        const QString processName = usage != processes.cend() ? usage->name
                                                               : DevServerRules::lastPathComponent(executable);
        if (DevServerRules::isExcludedExecutable(executable) || isApplication(executable, processName)) continue;
        const std::optional<QString> directory = source_.workingDirectory(pid);
        // The trailing slash excludes home itself and siblings: with home /home/u, /home/user2/app
        // does not match.
        if (!directory || !directory->startsWith(homePrefix)) continue;

        quint64 memory = 0;
        double cpu = 0;
        // The tree includes pid itself; members without a usage row add nothing, and memory
        // saturates instead of wrapping.
        for (const qint32 member : DevServerRules::descendants(pid, children)) {
            const auto found = processes.constFind(member);
            if (found == processes.cend()) continue;
            memory = saturatingAdd(uint64_t(memory), uint64_t(found->memory));
            cpu += found->cpu;
        }

        auto seen = firstSeen_.find(pid);
        if (seen == firstSeen_.end()) seen = firstSeen_.insert(pid, now);
        const Date firstSeen = *seen;
        // Above 1% of a core counts as work. A quiet server gets its first sighting, never earlier
        // than the scanner's creation, so it turns idle 1800 s after that rather than at once.
        if (cpu > 1.0)
            lastActive_.insert(pid, now);
        else if (!lastActive_.contains(pid))
            lastActive_.insert(pid, std::max(firstSeen, launchDate_));

        const DevServerRules::Folders folders = DevServerRules::projectFolders(*directory, home_);
        DevServer server;
        server.pid = pid;
        server.name = DevServerRules::lastPathComponent(folders.service);
        server.project = DevServerRules::lastPathComponent(folders.project);
        server.directory = folders.service;
        server.runtime = DevServerRules::runtime(processName);
        server.ports = portsByPID_.value(pid);
        std::sort(server.ports.begin(), server.ports.end());
        // Sorted first so unique removes every repeat: {5173, 3000, 3000} becomes {3000, 5173}.
        server.ports.erase(std::unique(server.ports.begin(), server.ports.end()), server.ports.end());
        server.memory = memory;
        server.cpu = cpu;
        // 0 when unreadable, and stop refuses a server with that token.
        server.startToken = source_.startTime(pid).value_or(0);
        const std::optional<double> started = source_.startSecondsSince1970(pid);
        // An unreadable start time is shown as the time of this scan.
        server.startedAt = started ? Date::fromSecondsSince1970(*started) : now;
        server.lastActive = lastActive_.value(pid);
        servers.append(server);
    }

    // A pid that stopped listening starts afresh if it ever listens again.
    lastActive_.removeIf([&](auto it) { return !portsByPID_.contains(it.key()); });
    firstSeen_.removeIf([&](auto it) { return !portsByPID_.contains(it.key()); });

    // Projects keep first-seen order and are keyed by folder name, so two project folders with the
    // same last component share one entry.
    QList<DevProject> projects;
    QHash<QString, qsizetype> projectIndex;
    for (const DevServer& server : std::as_const(servers)) {
        const auto found = projectIndex.constFind(server.project);
        if (found != projectIndex.cend()) {
            projects[*found].servers.append(server);
        } else {
            projectIndex.insert(server.project, projects.size());
            projects.append(DevProject{server.project, {server}});
        }
    }
    const auto largerMemory = [](const DevServer& a, const DevServer& b) { return a.memory > b.memory; };
    QHash<QString, quint64> projectMemory;
    for (DevProject& project : projects) {
        std::stable_sort(project.servers.begin(), project.servers.end(), largerMemory);
        quint64 sum = 0;
        for (const DevServer& server : std::as_const(project.servers)) sum = saturatingAdd(uint64_t(sum), uint64_t(server.memory));
        projectMemory.insert(project.name, sum);
    }
    // Largest total memory first; stable, so equal totals keep first-seen order.
    std::stable_sort(projects.begin(), projects.end(), [&](const DevProject& a, const DevProject& b) {
        return projectMemory.value(a.name) > projectMemory.value(b.name);
    });
    return projects;
}

DevServerScanner::StopResult DevServerScanner::stop(const DevServer& server, ProcessControl& control,
                                                    const Scheduler& later)
{
    // The token is what proves identity; a server listed without one cannot be stopped safely.
    if (server.pid <= 1 || server.pid == qint32(QCoreApplication::applicationPid()) || server.startToken == 0)
        return StopResult::refused;
    std::shared_ptr<ProcessHandle> process = control.hold(server.pid, server.startToken, true);
    // A null handle or a failed SIGTERM is reported as gone.
    if (!process || !process->signal(SIGTERM)) return StopResult::gone;
    const Scheduler& schedule = later ? later : Scheduler(runDetached);
    // The lambda holds the shared handle until it runs; after killDelay a process still running
    // gets SIGKILL.
    schedule(killDelay, [process] {
        if (process->isRunning()) process->signal(SIGKILL);
    });
    return StopResult::signalled;
}

} // namespace orvalis
