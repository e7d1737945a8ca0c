/*
 * Turns one snapshot into a health score. make() runs each add* rule in a fixed order, and each
 * rule appends at most one insight with its penalty to a shared list. It then takes the summed
 * penalties off 100, floored at 0, and stably sorts the list most severe first, so insights of
 * equal severity keep rule order. Only the processor rule can report that it cannot judge yet, and
 * that becomes the report's checking flag. The memory and processor rules name an app only when it
 * passes the share test of their leader helper.
 */
#include "app/Core/Health/HealthReport.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/CpuCores.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

// Swap counts only above this many bytes; exactly this much adds nothing, since the test is <=.
constexpr quint64 kSwapBytes = 4'000'000'000;
// In percent. The load must exceed it: the present total when there is no history, otherwise the
// ten-minute average.
constexpr double kBusyAverage = 80;
// Fractions of the first volume left free: below 0.1 is critical, below 0.2 a warning. For
// example, 15 GB free of 100 GB is 0.15, a warning.
constexpr double kCriticalFreeFraction = 0.1;
constexpr double kLowFreeFraction = 0.2;
// Health only counts when strictly between 0 and this value, so a health of 0 or less never
// produces an insight.
constexpr double kWornBatteryHealth = 80;
// Each idle server costs 2 points up to this cap, so four or more servers cost the same 8.
constexpr int kIdleServerPenaltyCap = 8;
// Each leftover costs one point, up to five.
constexpr int kLeftoverPenaltyCap = 5;
constexpr double kLongUptimeSeconds = 1'209'600; // 14 days
// An app is named as the cause of a load, with an action to quit it, only when it carries at
// least this share of it: the top app of a machine kept busy by others is no culprit.
constexpr double kCulpritShare = 0.25;

// Carries only the figure its finder compares: memoryLeader fills memory, processorLeader fills
// cpu, and the other stays 0. app points into the snapshot, so a Leader is valid only while that
// snapshot is.
struct Leader {
    const AppUsage* app = nullptr;
    quint64 memory = 0;
    double cpu = 0;
};

// The app with the most memory among those with a bundle path, if it holds a real share of the
// used memory; the first one wins a tie.
std::optional<Leader> memoryLeader(const SystemSnapshot& snapshot)
{
    std::optional<Leader> leader;
    for (const AppUsage& app : snapshot.apps) {
        if (!app.bundlePath) continue;
        const quint64 memory = app.memory();
        if (!leader || memory > leader->memory) leader = Leader{&app, memory, 0};
    }
    const double used = double(snapshot.memory.used());
    // The negated test also drops the leader when used memory is 0. For example, with 8 GB used,
    // the leader needs at least 2 GB.
    if (leader && !(used > 0 && double(leader->memory) >= kCulpritShare * used)) return std::nullopt;
    return leader;
}

// The app with the most processor time (percent of one core), bundle path or not, if it carries
// a real share of the time the processors were busy.
std::optional<Leader> processorLeader(const SystemSnapshot& snapshot)
{
    std::optional<Leader> leader;
    for (const AppUsage& app : snapshot.apps) {
        double cpu = 0;
        // Summed over the app's processes, so an app with four processes at 50% each counts as
        // 200.
        for (const ProcessUsage& process : app.processes) cpu += process.cpu;
        if (!leader || cpu > leader->cpu) leader = Leader{&app, 0, cpu};
    }
    // The machine's figure is a percentage of all processors, the apps' of one.
    const double busy = snapshot.cpu.total * cpuCores();
    // For example, a total of 50% on 8 cores is 400 busy, so the leader needs at least 100.
    if (leader && !(busy > 0 && leader->cpu >= kCulpritShare * busy)) return std::nullopt;
    return leader;
}

// A second sentence, localized on its own and joined with one space.
QString joined(const QString& first, const QString& second)
{
    return first + QLatin1Char(' ') + second;
}

void addMemoryPressure(const SystemSnapshot& snapshot, QList<Insight>& insights)
{
    const MemoryStats::Pressure pressure = snapshot.memory.pressure;
    // Any level other than normal and critical is treated as a warning.
    if (pressure == MemoryStats::Pressure::normal) return;
    const std::optional<Leader> leader = memoryLeader(snapshot);
    const bool critical = pressure == MemoryStats::Pressure::critical;

    Insight insight;
    if (critical) {
        insight.severity = Insight::Severity::critical;
        // Critical pressure costs 30 points, a warning 15.
        insight.penalty = 30;
        insight.title = L10n::tr("Memory is exhausted");
        insight.detail = L10n::tr("Linux is compressing and swapping heavily, so everything slows down.");
        if (leader) {
            insight.detail = joined(insight.detail,
                                    L10n::format("%@ uses %@.", leader->app->displayName(), Format::memory(double(leader->memory))));
        }
    } else {
        insight.severity = Insight::Severity::warning;
        insight.penalty = 15;
        insight.title = L10n::tr("Memory is under pressure");
        insight.detail = L10n::tr("Apps are competing for RAM.");
        if (leader) {
            insight.detail = joined(insight.detail, L10n::format("%@ is the biggest at %@.", leader->app->displayName(),
                                                                 Format::memory(double(leader->memory))));
        }
    }
    // memoryLeader only picks apps with a bundle path, so the dereference holds whenever there is
    // a leader.
    if (leader) insight.action = Insight::Action::quitApp(*leader->app->bundlePath, leader->app->name);
    insights.append(insight);
}

void addSwap(const SystemSnapshot& snapshot, QList<Insight>& insights)
{
    const quint64 swap = snapshot.memory.swapUsed;
    if (swap <= kSwapBytes) return;
    // Costs 8 points and offers no action.
    insights.append({Insight::Severity::warning, L10n::format("%@ of swap in use", Format::memory(double(swap))),
                     L10n::tr("Memory is spilling to disk. A restart clears it if pressure stays normal."), 8,
                     std::nullopt});
}

// Returns false when the load cannot be judged yet: the processor is busy now and the history
// is too short to tell whether it has been for ten minutes.
bool addProcessorLoad(const SystemSnapshot& snapshot, std::optional<double> tenMinuteAverage, QList<Insight>& insights)
{
    // Without an average the rule adds nothing. It counts as judged only when the present total is
    // not above 80, so a busy processor sets the report to checking. A NaN total also counts as
    // judged.
    if (!tenMinuteAverage) return !(snapshot.cpu.total > kBusyAverage);
    const double average = *tenMinuteAverage;
    // A figure that is not finite cannot be shown as a whole number, so it is no measurement.
    const std::optional<qint64> whole = checkedInteger<qint64>(average);
    // A NaN average fails both tests. An average of exactly 80 is not busy.
    if (!whole || !(average > kBusyAverage)) return true;
    const std::optional<Leader> leader = processorLeader(snapshot);

    Insight insight{Insight::Severity::warning, L10n::tr("CPU busy for 10 minutes"),
                    L10n::format("%lld%% on average.", *whole), 15, std::nullopt};
    if (leader) {
        insight.detail = joined(insight.detail, L10n::format("%@ is the main load.", leader->app->displayName()));
        // A processor leader may lack a bundle path; it is then named but gets no quit action.
        if (leader->app->bundlePath) insight.action = Insight::Action::quitApp(*leader->app->bundlePath, leader->app->name);
    } else {
        // No app reached the culprit share, so the sentence blames no one.
        insight.detail = joined(insight.detail, L10n::tr("The load comes from system processes or other users' programs."));
    }
    insights.append(insight);
    return true;
}

void addDiskSpace(const SystemSnapshot& snapshot, QList<Insight>& insights)
{
    // Only the first listed volume is judged.
    if (snapshot.disk.volumes.isEmpty()) return;
    const VolumeInfo& volume = snapshot.disk.volumes.constFirst();
    // A total of 0 would divide by zero, so such a volume is skipped.
    if (volume.total < 1) return;
    const double fraction = double(volume.available) / double(volume.total);
    // Formatted only for a volume that gets an insight: most passes have none.
    const auto available = [&volume] { return Format::bytes(double(volume.available)); };
    if (fraction < kCriticalFreeFraction) {
        insights.append({Insight::Severity::critical, L10n::format("%@ is almost full", volume.name),
                         L10n::format("%@ free. Linux needs room for swap and updates.", available()), 20,
                         Insight::Action::freeUpSpace()});
    } else if (fraction < kLowFreeFraction) {
        insights.append({Insight::Severity::warning, L10n::tr("Disk space is getting low"),
                         L10n::format("%@ free on %@.", available(), volume.name), 8, Insight::Action::freeUpSpace()});
    }
}

void addBattery(const SystemSnapshot& snapshot, QList<Insight>& insights)
{
    const BatteryStats& battery = snapshot.battery;
    // A battery that is absent or has no worn health figure yields nothing.
    if (!battery.present || !(battery.health > 0 && battery.health < kWornBatteryHealth)) return;
    insights.append({Insight::Severity::warning,
                     L10n::format("Battery at %lld%% of original capacity", integerOr<qint64>(battery.health, 0)),
                     L10n::plural(battery.cycles, "%lld charge cycle. It holds less charge than when new, so it runs down sooner.",
                                  "%lld charge cycles. It holds less charge than when new, so it runs down sooner."), 10,
                     Insight::Action::openBatterySettings()});
}

void addHeat(ThermalState state, const std::optional<SensorsSnapshot>& sensors, QList<Insight>& insights)
{
    // nominal adds nothing. fair adds an info insight of 3 points. serious and critical both fall
    // through to one critical throttling insight of 15.
    switch (state) {
    case ThermalState::nominal: return;
    case ThermalState::fair:
        insights.append({Insight::Severity::info, L10n::tr("Running warm"),
                         L10n::tr("Thermal state is elevated but not throttling yet."), 3, std::nullopt});
        return;
    case ThermalState::serious:
    case ThermalState::critical: break;
    }
    // Without a finite processor temperature the sentence goes without the figure.
    std::optional<qint64> celsius;
    if (sensors && sensors->cpuCelsius) celsius = checkedInteger<qint64>(*sensors->cpuCelsius);
    insights.append({Insight::Severity::critical, L10n::tr("Your computer is throttling"),
                     celsius ? L10n::format("It is too hot to run at full speed, CPU at %lld°.", *celsius)
                             : L10n::tr("It is too hot to run at full speed."),
                     15, std::nullopt});
}

void addIdleServers(const QList<DevProject>& projects, Date now, QList<Insight>& insights)
{
    QList<DevServer> idle;
    for (const DevProject& project : projects) {
        for (const DevServer& server : project.servers)
            if (isIdle(server, now)) idle.append(server);
    }
    if (idle.isEmpty()) return;
    // For example, 3 idle servers cost 6 points and 5 cost 8.
    const int penalty = int(std::min<qsizetype>(2 * idle.size(), kIdleServerPenaltyCap));
    insights.append({Insight::Severity::info, L10n::plural(idle.size(), "%lld idle dev server", "%lld idle dev servers"),
                     HealthReport::idleServersDetail(idle), penalty, Insight::Action::stopIdleServers()});
}

void addLeftovers(const QList<StartupItem>& startup, const HealthReport::Machine& machine, QList<Insight>& insights)
{
    // The default counter looks each item up on disk; the Machine can supply another counter.
    const int leftovers = machine.countLeftovers(startup);
    if (leftovers == 0) return;
    insights.append({Insight::Severity::info, L10n::plural(leftovers, "%lld leftover startup item", "%lld leftover startup items"),
                     L10n::tr("They point to programs that no longer exist, usually from apps you uninstalled."),
                     std::min(leftovers, kLeftoverPenaltyCap), Insight::Action::showStartupItems()});
}

void addUptime(double uptime, QList<Insight>& insights)
{
    // The negated test means a NaN uptime adds nothing, and exactly fourteen days does not count.
    if (!(uptime > kLongUptimeSeconds)) return;
    insights.append({Insight::Severity::info, L10n::format("Up for %@", Format::duration(uptime)),
                     L10n::tr("A restart clears leaked memory and applies pending updates."), 4, std::nullopt});
}

} // namespace

HealthReport HealthReport::make(const SystemSnapshot& snapshot, const std::optional<SensorsSnapshot>& sensors,
                                std::optional<double> cpuTenMinuteAverage, const QList<DevProject>& projects,
                                const QList<StartupItem>& startup, const Machine& machine)
{
    QList<Insight> insights;
    // The order of these calls is the order of equal-severity insights after the stable sort.
    addMemoryPressure(snapshot, insights);
    addSwap(snapshot, insights);
    const bool judged = addProcessorLoad(snapshot, cpuTenMinuteAverage, insights);
    addDiskSpace(snapshot, insights);
    addBattery(snapshot, insights);
    addHeat(machine.thermal.thermalState(), sensors, insights);
    addIdleServers(projects, machine.clock.now(), insights);
    addLeftovers(startup, machine, insights);
    addUptime(machine.clock.uptime(), insights);

    int penalties = 0;
    // For example, memory warning 15 plus swap 8 plus disk warning 8 is 31, so the score is 69 and
    // the label is Fair.
    for (const Insight& insight : insights) penalties += insight.penalty;
    // The sort takes a buffer even for a list with nothing to order.
    if (insights.size() > 1) {
        // The > on the enum's raw values puts critical (2) before warning (1) before info (0).
        // Stability keeps rule order within each level.
        std::stable_sort(insights.begin(), insights.end(),
                         [](const Insight& a, const Insight& b) { return a.severity > b.severity; });
    }
    // Penalties can pass 100, for example 30 + 8 + 15 + 20 + 10 + 15 + ..., so the score is
    // floored at 0. checking is the opposite of judged.
    return HealthReport{std::max(0, 100 - penalties), insights, !judged};
}

QString HealthReport::idleServersDetail(const QList<DevServer>& idle)
{
    uint64_t memory = 0;
    QStringList ports;
    for (const DevServer& server : idle) {
        // Saturating, so a very large sum stays at the maximum instead of wrapping.
        memory = saturatingAdd(memory, uint64_t{server.memory});
        // Ports of all servers in list order, with no merging of ports shared between servers.
        for (int port : server.ports) ports.append(QString::number(port));
    }
    // One server is "it", one port "port"; a server need not listen on any.
    const QString freed = Format::memory(double(memory));
    const QString listed = ports.join(QStringLiteral(", "));
    const qint64 count = idle.size();
    // The server count picks singular or plural, while the port count picks among three sentences.
    // For example, two servers with only port 5173 between them give "Stopping them frees … and
    // port 5173."
    if (ports.isEmpty()) return L10n::plural(count, "Stopping it frees %2$@.", "Stopping them frees %2$@.", freed);
    if (ports.size() == 1) {
        return L10n::plural(count, "Stopping it frees %2$@ and port %3$@.", "Stopping them frees %2$@ and port %3$@.",
                            freed, listed);
    }
    return L10n::plural(count, "Stopping it frees %2$@ and ports %3$@.", "Stopping them frees %2$@ and ports %3$@.",
                        freed, listed);
}

QString HealthReport::label() const
{
    // Checking wins over any score.
    if (checking) return L10n::tr("Checking\u2026");
    // The thresholds are inclusive: 75 is Good and 74 is Fair.
    if (score >= 90) return L10n::tr("Excellent");
    if (score >= 75) return L10n::tr("Good");
    if (score >= 50) return L10n::tr("Fair");
    return L10n::tr("Needs attention");
}

QString HealthReport::checkingText() const
{
    // Empty outside checking, so views can test for emptiness.
    if (!checking) return {};
    return L10n::tr("The CPU is busy. Checking whether it stays busy\u2026");
}

} // namespace orvalis
