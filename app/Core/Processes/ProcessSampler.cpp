#include "app/Core/Processes/ProcessSampler.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/CpuCores.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace orvalis {

namespace {

// Watts above this are a counter glitch, not a process.
constexpr double maximumPlausibleWatts = 500.0;

const ProcessSampler::Owner& systemOwner()
{
    static const ProcessSampler::Owner owner{ProcessSampler::systemOwnerKey, ProcessSampler::systemOwnerKey,
                                             std::nullopt};
    return owner;
}

// Path components as a path API lists them: a leading "/" counts as one, empty parts do not.
QStringList pathComponents(const QString& path)
{
    QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (path.startsWith(QLatin1Char('/'))) components.prepend(QStringLiteral("/"));
    return components;
}

// The last of pathComponents(path), without building them: asked for every new process.
QString lastPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char('/')) --end;
    if (end == 0) return path.isEmpty() ? QString() : QStringLiteral("/");
    const qsizetype start = path.lastIndexOf(QLatin1Char('/'), end - 1) + 1;
    return path.mid(start, end - start);
}

// Programs installed as ".../<tool>/versions/2.0.14" are named after the tool, not the version.
QString baseName(const QString& path, const QString& fallbackName)
{
    if (fallbackName.isEmpty() || !fallbackName.at(0).isNumber()) return fallbackName;
    const QStringList components = pathComponents(path);
    if (components.size() < 3) return fallbackName;
    return components.at(components.size() - 3);
}

} // namespace

ProcessSampler::ProcessSampler(ProcessSource& source, OwnerRules& rules, const Clock& clock,
                               PrivilegedRusage privilegedRusage)
    : source_(source), rules_(rules), clock_(clock), privilegedRusage_(std::move(privilegedRusage))
{
}

QList<AppUsage> ProcessSampler::sample(const QHash<qint32, QList<int>>& ports)
{
    if (stopRequested()) return {};
    const auto stamp = [this] { return integerOr<quint64>(clock_.monotonic() * 1e9, 0); };

    // Listed first: the network counters' owner search then works from the same listing.
    const QList<qint32> pids = source_.allPIDs();
    const QHash<qint32, NetworkBytes> net = source_.networkCounters(searchSocketOwners_);
    const quint64 netAt = stamp();
    const double netSeconds = netAt_ == 0 ? 0 : double(counterDelta(netAt, netAt_)) / 1e9;

    struct Entry {
        qint32 pid;
        ProcessReading reading;
        quint64 at = 0;
    };
    QList<Entry> entries;
    entries.reserve(pids.size());
    QList<qint32> denied;
    // The per-pid tables are updated in place, not built anew: a pass then allocates (and
    // frees) next to nothing for the processes that stay. What is not seen again goes at the end.
    listed_.clear();
    for (const qint32 pid : pids) {
        if (pid <= 0) continue;
        // Between two processes: a pass can take seconds on a loaded machine.
        if (stopRequested()) return {};
        Entry entry{pid, source_.read(pid)};
        entry.at = stamp();
        listed_.push_back(pid);
        if (entry.reading.hasInfo) parents_.insert(pid, entry.reading.ppid);
        else parents_.remove(pid);
        if (!entry.reading.usage) denied.append(pid);
        entries.append(std::move(entry));
    }
    std::sort(listed_.begin(), listed_.end());

    RusageMap helperAnswers;
    quint64 answeredAt = 0;
    if (!denied.isEmpty() && privilegedRusage_ && !stopRequested()) {
        helperAnswers = privilegedRusage_(denied);
        answeredAt = stamp();
    }
    if (stopRequested()) return {};

    const double coreLimit = cpuCores() * 100.0;
    QList<AppUsage> apps;
    QHash<QString, qsizetype> appIndex;

    for (Entry& entry : entries) {
        const qint32 pid = entry.pid;
        std::optional<RusageSample> usage = entry.reading.usage;
        quint64 readAt = entry.at;
        if (!usage) {
            if (const auto answer = helperAnswers.find(pid); answer != helperAnswers.end()) {
                usage = answer->second;
                readAt = answeredAt;
            }
        }
        const QString comm = entry.reading.hasInfo ? entry.reading.comm : QString();
        // The start time is known from the process table even when its usage is not; a pid
        // reused by a program of the same name must not inherit the old process's counters.
        const quint64 start = entry.reading.startTime != 0 ? entry.reading.startTime : (usage ? usage->start : 0);

        auto known = identities_.find(pid);
        const bool reused = known != identities_.end() && known->comm == comm && (start == 0 || known->start == start);
        if (!reused) {
            known = identities_.insert(pid, Identity{});
            Identity& identity = *known;
            identity.comm = comm;
            identity.start = start;
            identity.path = source_.path(pid);
            identity.name = nameOf(pid, identity.path);
            identity.owner = ownerOf(pid, identity.path, identity.name);
        }
        const Identity& identity = *known;

        double cpu = 0;
        double diskRead = 0;
        double diskWrite = 0;
        double power = 0;
        quint64 memory = 0;
        if (usage) {
            memory = usage->footprint;
            // cpuTime is already in nanoseconds here (timebase 1/1).
            const Previous current{usage->cpuTime, usage->diskRead, usage->diskWritten, usage->energy, readAt};
            const auto before = previous_.find(pid);
            // The time between this process's own two readings.
            const double elapsedNanoseconds = before == previous_.end() ? 0 : double(counterDelta(readAt, before->at));
            const double elapsedSeconds = elapsedNanoseconds / 1e9;
            if (reused && before != previous_.end() && elapsedSeconds > 0) {
                cpu = double(counterDelta(current.cpuNanos, before->cpuNanos)) / elapsedNanoseconds * 100.0;
                diskRead = double(counterDelta(current.read, before->read)) / elapsedSeconds;
                diskWrite = double(counterDelta(current.written, before->written)) / elapsedSeconds;
                power = double(counterDelta(current.energy, before->energy)) / 1e9 / elapsedSeconds;
            }
            if (before != previous_.end()) *before = current;
            else previous_.insert(pid, current);
        } else {
            previous_.remove(pid);
        }

        double netIn = 0;
        double netOut = 0;
        const auto counters = net.constFind(pid);
        const auto countersBefore = previousNet_.constFind(pid);
        if (reused && counters != net.cend() && countersBefore != previousNet_.cend() && netSeconds > 0) {
            netIn = double(counterDelta(counters->in, countersBefore->in)) / netSeconds;
            netOut = double(counterDelta(counters->out, countersBefore->out)) / netSeconds;
        }

        cpu = std::min(cpu, coreLimit);
        if (power > maximumPlausibleWatts) power = 0;

        ProcessUsage process{pid,    identity.name, identity.path, cpu,   memory, diskRead,
                             diskWrite, netIn,      netOut,        power, ports.value(pid)};

        const Owner& owner = identity.owner;
        auto index = appIndex.constFind(owner.key);
        if (index == appIndex.cend()) {
            index = appIndex.insert(owner.key, apps.size());
            apps.append(AppUsage{owner.key, owner.name, owner.bundlePath, std::nullopt, {}});
        }
        apps[*index].processes.append(std::move(process));
    }

    // The tables hold only pids of the last listing and this one (a pass a stop ended is the
    // last): what left the listing goes. Removing those alone spares a walk over thousands of
    // entries every pass.
    vanished_.clear();
    std::set_difference(listedBefore_.cbegin(), listedBefore_.cend(), listed_.cbegin(), listed_.cend(),
                        std::back_inserter(vanished_));
    for (const qint32 pid : vanished_) {
        previous_.remove(pid);
        parents_.remove(pid);
        identities_.remove(pid);
    }
    listedBefore_.swap(listed_);
    previousNet_ = net;
    netAt_ = netAt;

    updateRunningApplications();
    for (AppUsage& app : apps) {
        if (!app.bundlePath) continue;
        const auto main = mainPIDByBundlePath_.constFind(*app.bundlePath);
        if (main != mainPIDByBundlePath_.cend()) app.mainPID = *main;
    }
    return apps;
}

void ProcessSampler::updateRunningApplications()
{
    QSet<qint32> running;
    mainPIDByBundlePath_.clear();
    for (const RunningApplication& application : source_.runningApplications()) {
        running.insert(application.pid);
        // A pid now held by another application is a new entry, not the old one's.
        const auto known = bundleStartByPID_.constFind(application.pid);
        if (!bundlePathByPID_.contains(application.pid) || known == bundleStartByPID_.cend()
            || *known != application.startTime) {
            bundlePathByPID_.insert(application.pid, application.bundlePath);
            bundleStartByPID_.insert(application.pid, application.startTime);
        }
        const QString& path = bundlePathByPID_[application.pid];
        // The first application listed for a bundle is its main process.
        if (!path.isEmpty() && !mainPIDByBundlePath_.contains(path)) mainPIDByBundlePath_.insert(path, application.pid);
    }
    bundlePathByPID_.removeIf([&](auto it) { return !running.contains(it.key()); });
    bundleStartByPID_.removeIf([&](auto it) { return !running.contains(it.key()); });
}

QString ProcessSampler::nameOf(qint32 pid, const QString& path)
{
    if (!path.isEmpty()) return lastPathComponent(path);
    const QString name = source_.name(pid);
    return name.isEmpty() ? QStringLiteral("pid %1").arg(pid) : name;
}

ProcessSampler::Owner ProcessSampler::ownerOf(qint32 pid, const QString& path, const QString& name)
{
    qint32 ownerPID = pid;
    QString ownerPath = path;
    QString fallbackName = name;
    const std::optional<qint32> responsible = source_.responsiblePID(pid);
    if (responsible && *responsible >= 1 && *responsible != pid) {
        ownerPID = *responsible;
        ownerPath = source_.path(ownerPID);
        fallbackName = nameOf(ownerPID, ownerPath);
    }
    const QString context = rules_.launchContext(ownerPID);
    const QString cacheKey = context.isEmpty() ? ownerPath : ownerPath + QChar(0) + context;
    if (const auto cached = ownerCache_.constFind(cacheKey); cached != ownerCache_.cend()) return *cached;
    Owner owner = makeOwner(ownerPath, fallbackName, context);
    ownerCache_.insert(cacheKey, owner);
    return owner;
}

ProcessSampler::Owner ProcessSampler::makeOwner(const QString& path, const QString& fallbackName,
                                                const QString& context)
{
    if (const std::optional<OwnerRules::Bundle> bundle = rules_.bundle(path, context)) {
        if (bundle->system) return systemOwner();
        return Owner{bundle->path, bundle->name, bundle->path};
    }
    if (path.isEmpty() || rules_.isSystemPath(path)) return systemOwner();
    const QString name = baseName(path, fallbackName);
    return Owner{QStringLiteral("proc:") + name, name, std::nullopt};
}

} // namespace orvalis
