/*
 * Keeps a short history of per-app samples from the snapshots and turns it into alerts. evaluate()
 * first records a sample through record() and sampleOf() at most every 10 s. At most every 30 s it
 * then walks the windows in recorded order through checkApp(), which reads means from
 * windowMean(), and runs checkMachine() on the snapshot itself. Both hand candidates to raise(),
 * which checks the kind's switch and a per-key cooldown before it appends and posts the alert.
 * Sample dates come from the snapshots; cooldowns and alert dates come from the wall clock.
 */
#include "app/Core/Alerts/AlertEngine.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/CpuCores.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"

#include <QSet>

namespace orvalis {
namespace {

// Seconds between recorded samples; with the 3600 s window this keeps about 361 samples per app.
constexpr double kRecordInterval = 10;
constexpr double kEvaluateInterval = 30;
constexpr double kWindowSeconds = 3600;
constexpr double kCooldownSeconds = 3600;
// A window mean needs samples reaching back to within this much of the full period.
constexpr double kCoverageSlack = 20;

// Percent of one core; checkApp divides it by the core count because samples are percent of the
// whole machine, so on 8 cores the threshold is 11.25.
constexpr double kBusyOneCorePercent = 90;
// Memory growth is judged only once the window spans more than 3000 s of its 3600 s.
constexpr double kGrowthSpanSeconds = 3000;
constexpr double kGrowthBytes = 1'000'000'000;
constexpr double kGrowthFloorBytes = 2'000'000'000;
constexpr double kDiskBytesPerSecond = 50'000'000;
constexpr double kNetworkBytesPerSecond = 20'000'000;
// Compared with the available bytes of the first volume only.
constexpr qint64 kLowDiskBytes = 10'000'000'000;

} // namespace

AlertEngine::AlertEngine(const Clock& wallClock, Settings& settings, NotificationCenter& notifications)
    : wallClock_(wallClock), settings_(settings), notifications_(notifications)
{
}

QList<HealthAlert> AlertEngine::evaluate(const SystemSnapshot& snapshot)
{
    const Date now = snapshot.date;
    // Recording runs before the evaluation gate, so a sample taken on this call is already in the
    // windows checked below.
    if (hasElapsed(now, lastRecorded_, kRecordInterval)) record(snapshot, now);

    QList<HealthAlert> raised;
    if (!hasElapsed(now, lastEvaluated_, kEvaluateInterval)) return raised;
    lastEvaluated_ = now;

    // Walks the order of the last recorded snapshot rather than the hash, so alerts come out in a
    // repeatable order.
    for (const QString& key : std::as_const(windowOrder_)) {
        const auto window = windows_.constFind(key);
        if (window != windows_.cend()) checkApp(key, *window, now, raised);
    }
    checkMachine(snapshot, raised);
    return raised;
}

bool AlertEngine::networkAlertPossible(const SystemSnapshot& machine) const
{
    return machine.network.inRate + machine.network.outRate > kNetworkBytesPerSecond
           && isEnabled(HealthAlert::Kind::network, settings_);
}

void AlertEngine::record(const SystemSnapshot& snapshot, Date now)
{
    lastRecorded_ = now;
    const Date cutoff = now.addingSeconds(-kWindowSeconds);

    QHash<QString, QList<Sample>> kept;
    QList<QString> order;
    QSet<QString> seen;
    for (const AppUsage& app : snapshot.apps) {
        // System apps are skipped, and a repeated id keeps only its first entry in the snapshot.
        if (app.isSystem() || seen.contains(app.id)) continue;
        seen.insert(app.id);
        names_.insert(app.id, AppName{app.name, app.bundlePath});

        // take() removes the old window from windows_ so it can move into the new hash; a new app
        // starts from an empty list.
        QList<Sample> window = windows_.take(app.id);
        window.append(sampleOf(app, now));
        // Samples are appended in date order, so the old ones sit at the front.
        qsizetype stale = 0;
        while (stale < window.size() && window[stale].date < cutoff) ++stale;
        // Drops samples older than the cutoff; at now = 5000 s the cutoff is 1400 s.
        window.remove(0, stale);

        kept.insert(app.id, std::move(window));
        order.append(app.id);
    }
    // Apps that left take their windows with them.
    windows_ = std::move(kept);
    windowOrder_ = std::move(order);
}

AlertEngine::Sample AlertEngine::sampleOf(const AppUsage& app, Date date)
{
    Sample sample;
    sample.date = date;
    double cpu = 0, diskRead = 0, diskWrite = 0, netIn = 0, netOut = 0;
    for (const ProcessUsage& process : app.processes) {
        cpu += process.cpu;
        diskRead += process.diskRead;
        diskWrite += process.diskWrite;
        netIn += process.netIn;
        netOut += process.netOut;
    }
    // Process figures sum to percent of one core; dividing by the core count gives percent of the
    // machine, so 400 on 8 cores becomes 50.
    sample.cpu = cpu / cpuCores();
    sample.memory = double(app.memory());
    sample.disk = diskRead + diskWrite;
    sample.network = netIn + netOut;
    return sample;
}

std::optional<double> AlertEngine::windowMean(const QList<Sample>& window, Date now, int minutes,
                                              double Sample::*field)
{
    const double period = minutes * 60.0;
    const Date start = now.addingSeconds(-period);
    qsizetype first = window.size();
    while (first > 0 && window[first - 1].date >= start) --first;
    if (first == window.size()) return std::nullopt;
    // The oldest sample inside must reach back to within 20 s of the period: for 10 minutes, at
    // least 580 s before now.
    if (now.timeIntervalSince(window[first].date) < period - kCoverageSlack) return std::nullopt;

    double sum = 0;
    for (qsizetype i = first; i < window.size(); ++i) sum += window[i].*field;
    // A plain mean over the samples, not weighted by the time between them.
    return sum / double(window.size() - first);
}

void AlertEngine::checkApp(const QString& ownerKey, const QList<Sample>& window, Date now,
                           QList<HealthAlert>& raised)
{
    const auto known = names_.constFind(ownerKey);
    const QString name = known != names_.cend() ? known->name : ownerKey;
    const std::optional<QString> bundlePath = known != names_.cend() ? known->bundlePath : std::nullopt;
    const auto candidate = [&](HealthAlert::Kind kind, const QString& title, const QString& detail) {
        // The key joins the kind's raw value and the owner key, so each kind of each app has its
        // own cooldown.
        return Raised{kind, rawValue(kind) + QLatin1Char(':') + ownerKey, name, bundlePath, title, detail};
    };

    const double cores = cpuCores();
    if (const auto cpu = windowMean(window, now, 10, &Sample::cpu); cpu && *cpu > kBusyOneCorePercent / cores) {
        // Converts the machine share back to cores: a mean of 12.5 on 8 cores shows as 1.0.
        const QString coresBusy = L10n::fixed(cores * *cpu / 100.0, 1);
        raise(candidate(HealthAlert::Kind::cpu, L10n::format("%@ is keeping the CPU busy", name),
                        L10n::format("%lld%% of your computer, about %@ cores, for 10 minutes.",
                                     integerOr<qint64>(*cpu, 0), coresBusy)),
              raised);
    }

    // Growth compares the oldest and newest samples, not means.
    if (!window.isEmpty() && window.last().date.timeIntervalSince(window.first().date) > kGrowthSpanSeconds) {
        const double last = window.last().memory;
        const double growth = last - window.first().memory;
        // Needs both more than 1 GB of growth and more than 2 GB now: 1.5 GB to 2.6 GB raises, 0.5
        // GB to 1.8 GB does not.
        if (growth > kGrowthBytes && last > kGrowthFloorBytes) {
            raise(candidate(HealthAlert::Kind::memoryGrowth, L10n::format("%@ keeps using more memory", name),
                            L10n::format("Up %@ in an hour, now %@.", Format::memory(growth), Format::memory(last))),
                  raised);
        }
    }

    if (const auto disk = windowMean(window, now, 5, &Sample::disk); disk && *disk > kDiskBytesPerSecond) {
        raise(candidate(HealthAlert::Kind::disk, L10n::format("%@ is hammering the disk", name),
                        L10n::format("%@ on average for 5 minutes.", Format::rate(*disk))),
              raised);
    }

    if (const auto network = windowMean(window, now, 5, &Sample::network);
        network && *network > kNetworkBytesPerSecond) {
        raise(candidate(HealthAlert::Kind::network, L10n::format("%@ is using a lot of network", name),
                        L10n::format("%@ on average for 5 minutes.", Format::rate(*network))),
              raised);
    }
}

void AlertEngine::checkMachine(const SystemSnapshot& snapshot, QList<HealthAlert>& raised)
{
    if (!snapshot.disk.volumes.isEmpty()) {
        const VolumeInfo& volume = snapshot.disk.volumes.constFirst();
        if (volume.available < kLowDiskBytes) {
            // Machine-wide alerts use fixed keys, so each has one cooldown for the whole machine.
            raise(Raised{HealthAlert::Kind::diskSpace, QStringLiteral("diskSpace:system"), std::nullopt, std::nullopt,
                         L10n::format("%@ is almost full", volume.name),
                         L10n::format("%@ left.", Format::bytes(double(volume.available)))},
                  raised);
        }
    }
    if (snapshot.memory.pressure == MemoryStats::Pressure::critical) {
        raise(Raised{HealthAlert::Kind::memoryPressure, QStringLiteral("memoryPressure:system"), std::nullopt,
                     std::nullopt, L10n::tr("Your computer is running out of memory"),
                     L10n::tr("Memory pressure is critical. Quitting the heaviest app will help most.")},
              raised);
    }
}

void AlertEngine::raise(Raised candidate, QList<HealthAlert>& raised)
{
    // A switched-off kind starts no cooldown, so switching it back on lets it fire at once.
    if (!isEnabled(candidate.kind, settings_)) return;
    const Date now = wallClock_.now();
    const auto fired = lastFired_.constFind(candidate.key);
    // Within 3600 s of the key's last firing the candidate is dropped without touching its time.
    if (fired != lastFired_.cend() && now.timeIntervalSince(*fired) < kCooldownSeconds) return;
    lastFired_.insert(candidate.key, now);

    HealthAlert alert;
    alert.id = QUuid::createUuid();
    alert.kind = candidate.kind;
    alert.appName = std::move(candidate.appName);
    alert.bundlePath = std::move(candidate.bundlePath);
    alert.title = std::move(candidate.title);
    alert.detail = std::move(candidate.detail);
    alert.date = now;
    raised.append(alert);
    // post() checks the switch again; its result is not used here.
    post(alert, settings_, notifications_);
}

bool AlertEngine::isEnabled(HealthAlert::Kind kind, const Settings& settings)
{
    // A missing value counts as on.
    return settings.boolValue(defaultsKey(kind)).value_or(true);
}

bool AlertEngine::post(const HealthAlert& alert, const Settings& settings, NotificationCenter& notifications)
{
    if (!isEnabled(alert.kind, settings)) return false;
    // A fresh identifier per notification, so alerts never replace one another.
    notifications.add(Notification{QUuid::createUuid().toString(QUuid::WithoutBraces), alert.title, alert.detail,
                                   false});
    return true;
}

} // namespace orvalis
