/*
 * Builds this machine's sampling readers and hands them to the sampling loop as a set of
 * callbacks. One SystemReaders object holds the process source, its owner rules, the process and
 * system samplers, the dev-server scanner, the sensor reader and the alert engine. The callbacks
 * that use them capture only a raw pointer to that object, while the owner field of the returned
 * SamplerParts keeps it alive through a shared pointer. handlesOf turns the process sampler's last
 * pass into identities plus a start-ordered list of running applications.
 */
#include "app/App/Wiring/MachineParts.h"

#include "app/Core/Alerts/AlertEngine.h"
#include "app/Core/DevServers/DevServerScanner.h"
#include "app/Core/Health/WeeklyReport.h"
#include "app/Core/Machine/SystemSampler.h"
#include "app/Core/PrivilegedHelper/PrivilegedHelper.h"
#include "app/Core/Processes/ProcessSampler.h"
#include "app/Core/Startup/StartupScanner.h"
#include "app/Sensors/Peripherals/PeripheralBatteryReader.h"
#include "app/Sensors/Temperatures/SensorsReader.h"
#include "platform/linux/process/DesktopEntries.h"
#include "platform/linux/process/LinuxOwnerRules.h"
#include "platform/linux/process/LinuxProcessSource.h"
#include "platform/linux/sensors/HwmonSensorSource.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Settings.h"

#include <algorithm>

namespace orvalis {

namespace {

// The real readers, created together and used only on the sampler queue.
struct SystemReaders {
    // Members are built in declaration order, so source and rules, declared first with their own
    // initialisers, exist before processes and devServers receive them. The alert engine always
    // takes the system clock, not the clock argument.
    explicit SystemReaders(const Clock& clock)
        : processes(source, rules, clock, machinePrivilegedHelper().samplerFunction()),
          system(machineSources(), clock, machineNames()), devServers(source, &rules, clock),
          sensors(std::make_unique<HwmonSensorSource>(QStringLiteral("/"), clock)),
          alerts(Clock::system(), Settings::shared(), machineNotifications())
    {
    }

    // Reads processes under the root "/" with the current user's desktop entries; rules is built
    // from it, so these two declarations must stay above the samplers.
    LinuxProcessSource source{QStringLiteral("/"), std::make_shared<DesktopEntries>(DesktopEntries::forCurrentUser())};
    LinuxOwnerRules rules{source};
    ProcessSampler processes;
    SystemSampler system;
    DevServerScanner devServers;
    SensorsReader sensors;
    AlertEngine alerts;
};

// The identities of the last process pass, with its running applications oldest first.
ProcessHandles handlesOf(const ProcessSampler& sampler)
{
    ProcessHandles handles;
    const auto& identities = sampler.identities();
    // Each identity of the last pass is copied as its start time and path, keyed by pid.
    handles.identities.reserve(identities.size());
    for (auto it = identities.cbegin(); it != identities.cend(); ++it)
        handles.identities.insert(it.key(), ProcessIdentity{it->start, it->path});

    // Only pids with a non-empty bundle path become running applications. A pid missing from the
    // identities gets the start time of a default-constructed ProcessIdentity.
    const auto& bundles = sampler.bundlePathByPID();
    for (auto it = bundles.cbegin(); it != bundles.cend(); ++it) {
        if (it->isEmpty()) continue;
        const ProcessIdentity identity = handles.identities.value(it.key());
        handles.runningApplications.append(RunningApplication{it.key(), *it, QString(), identity.startTime});
    }
    // Start time first, pid on ties, so the order is total: two apps started at the same date with
    // pids 40 and 12 list 12 first.
    std::sort(handles.runningApplications.begin(), handles.runningApplications.end(),
              [](const RunningApplication& a, const RunningApplication& b) {
                  return a.startTime != b.startTime ? a.startTime < b.startTime : a.pid < b.pid;
              });
    return handles;
}

} // namespace

SamplerParts machineSamplerParts(const Clock& clock)
{
    // The lambdas below capture r, not the shared pointer, so they stay valid only while
    // parts.owner (or a copy of it) is alive.
    auto readers = std::make_shared<SystemReaders>(clock);
    SystemReaders* r = readers.get();

    SamplerParts parts;
    parts.sampleSystem = [r](SystemSnapshot& snapshot) { r->system.sampleInto(snapshot); };
    parts.sampleProcesses = [r](const QHash<qint32, QList<int>>& ports) { return r->processes.sample(ports); };
    parts.searchSocketOwners = [r](bool search) { r->processes.setSocketOwnerSearch(search); };
    parts.networkAlertPossible = [r](const SystemSnapshot& machine) { return r->alerts.networkAlertPossible(machine); };
    parts.parents = [r] { return r->processes.parents(); };
    parts.processHandles = [r] { return handlesOf(r->processes); };
    parts.abandonPasses = [r] { r->processes.requestStop(); };
    parts.readSensors = [r] { return r->sensors.read(); };
    parts.portsByPID = [r] { return r->devServers.portsByPID(); };
    parts.scanDevServers = [r](const QHash<qint32, ProcessUsage>& processes, const QHash<qint32, qint32>& parents) {
        return r->devServers.scan(processes, parents);
    };
    // These callbacks capture nothing and go through the process-wide services rather than the
    // readers.
    parts.readPeripherals = [] { return PeripheralBatteryReader::read(machinePeripheralSources()); };
    parts.scanStartupItems = [] { return StartupScanner::scan(machineStartupEnvironment()); };
    parts.evaluateAlerts = [r](const SystemSnapshot& snapshot) { return r->alerts.evaluate(snapshot); };
    parts.sendWeeklyReportIfDue = [](HistoryStore& history, Date now) {
        WeeklyReport::sendIfDue(history, now, Settings::shared(), machineNotifications());
    };
    // Moved in last, after every lambda has taken r, so the readers live exactly as long as the
    // parts that use them.
    parts.owner = std::move(readers);
    return parts;
}

} // namespace orvalis
