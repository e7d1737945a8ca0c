#include "app/Model/AppModel.h"

#include "app/Model/AIUsageStore.h"
#include "app/Model/WindowedList.h"

#include "Helper/Shared/Base/Numeric.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <csignal>

namespace orvalis {

namespace {

struct Cadence {
    double delay;
    double interval;
    double leeway;
};

constexpr Cadence watchedCadence{0.2, 2.0, 0.2};
constexpr Cadence unwatchedCadence{10, 10, 2};
constexpr Cadence wakeCadence{0, 2.0, 0.2};

void schedule(SamplingTimer* timer, Cadence cadence)
{
    // Absent only while the model is still being built.
    if (timer) timer->schedule(cadence.delay, cadence.interval, cadence.leeway);
}

// Stand-ins for parts the caller left out: a machine that reports no throttling and a control
// that refuses every signal. The composition root always passes this machine's own.
class CalmThermal final : public ThermalStateSource {
public:
    ThermalState thermalState() const override { return ThermalState::nominal; }
};

class RefusingControl final : public ProcessControl {
public:
    bool signal(qint32, quint64, int) override { return false; }
    bool terminateApplication(const RunningApplication&, bool) override { return false; }
};

// Fills what the caller left empty with neutral defaults; nothing here reads or acts on the
// machine (app/App/Wiring chooses those parts).
AppModel::Environment completed(AppModel::Environment env)
{
    Q_ASSERT(env.settings);
    if (!env.clock) env.clock = &Clock::system();
    if (!env.mainExecutor) env.mainExecutor = &MainExecutor::application();
    if (!env.historyPath) env.historyPath = HistoryStore::url();
    if (!env.samplerParts) env.samplerParts = [] { return SamplerParts{}; };
    if (!env.timer) env.timer = SamplingTimer::repeating();
    if (!env.windowVisible) env.windowVisible = &anyWindowOnScreen;
    if (!env.processControl) {
        static RefusingControl refusing;
        env.processControl = &refusing;
    }
    if (!env.thermal) {
        static const CalmThermal calm;
        env.thermal = &calm;
    }
    if (!env.runUserInitiated) {
        env.runUserInitiated = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    }
    return env;
}

// Whole percent, truncated toward zero; what is not a number gives 0.
int truncatedPercent(double value)
{
    return integerOr<int>(value, 0);
}

} // namespace

// The model's thermal source: each reading goes to the report and is kept for the views.
class AppModel::RememberedThermal final : public ThermalStateSource {
public:
    explicit RememberedThermal(const ThermalStateSource& source) : source_(source) {}

    ThermalState thermalState() const override
    {
        last_ = source_.thermalState();
        return *last_;
    }
    ThermalState lastOrRead() const { return last_ ? *last_ : thermalState(); }

private:
    const ThermalStateSource& source_;
    mutable std::optional<ThermalState> last_;
};

AppModel::AppModel(Environment environment, QObject* parent)
    : QObject(parent), snapshot_(SystemSnapshot::empty()), env_(completed(std::move(environment)))
{
    history_ = std::make_unique<HistoryStore>(*env_.clock, *env_.historyPath);
    menuBar_ = std::make_unique<MenuBarState>(*env_.settings);
    thermal_ = std::make_unique<RememberedThermal>(*env_.thermal);
    leftovers_ = std::make_unique<CachedLeftoverCount>(*env_.clock);
    reportMachine_ = std::make_unique<HealthReport::Machine>(HealthReport::Machine{
        *env_.clock, *thermal_, [leftovers = leftovers_.get()](const QList<StartupItem>& items) {
            return leftovers->count(items);
        }});
    // Desktop notifications need no permission here, so there is nothing to ask for.
    sampler_ = std::make_unique<Sampler>(*history_, env_.samplerParts());

    Sampler* sampler = sampler_.get();
    MainExecutor* main = env_.mainExecutor;
    const QPointer<AppModel> weak(this);
    timer_ = env_.timer(sampler_->queue(), [sampler, main, weak] {
        Tick tick = sampler->tick();
        main->post([weak, tick = std::move(tick)] {
            if (weak) weak->apply(tick);
        });
    });
    schedule(timer_.get(), wakeCadence);

    if (env_.aiUsage) {
        env_.aiUsage->setOnAlert(alertHook());
        env_.aiUsage->start();
    }
}

AppModel::~AppModel()
{
    // The timer first: it waits for a running pass, which uses the sampler and the history. The
    // pass is cut short, so quitting never waits for one over thousands of processes.
    sampler_->abandonPasses();
    timer_.reset();
    sampler_.reset();
    // The widget publisher's queued writes read the history, which goes with the members.
    env_.publishWidgets = nullptr;
}

ThermalState AppModel::thermalState() const
{
    return thermal_->lastOrRead();
}

const QList<double>& AppModel::appFigures(Metric metric) const
{
    static_assert(static_cast<int>(Metric::energy) == 5, "one list per metric");
    std::optional<QList<double>>& kept = appFigures_[static_cast<std::size_t>(metric)];
    if (!kept) kept = figures(snapshot_.apps, metric);
    return *kept;
}

void AppModel::setSelection(std::optional<SidebarItem> selection)
{
    if (selection == selection_) return;
    selection_ = selection;
    emit selectionChanged();
}

void AppModel::setAlerts(QList<HealthAlert> alerts)
{
    alerts_ = std::move(alerts);
    emit alertsChanged();
}

void AppModel::apply(const Tick& tick)
{
    applying_ = true;
    const auto applied = qScopeGuard([this] {
        applying_ = false;
        emit passApplied();
    });
    ++ticks_;
    updateVisibility();

    snapshot_ = tick.snapshot;
    appFigures_.fill(std::nullopt);
    emit snapshotChanged();
    if (tick.sensors) {
        sensors_ = tick.sensors;
        emit sensorsChanged();
    }
    if (tick.peripherals) {
        peripherals_ = *tick.peripherals;
        emit peripheralsChanged();
    }
    // A scan that found the servers as they were changes nothing for the pages that list them.
    if (tick.projects && *tick.projects != projects_) {
        projects_ = *tick.projects;
        emit projectsChanged();
    }
    if (tick.startupItems) {
        startupItems_ = *tick.startupItems;
        emit startupItemsChanged();
    }
    if (tick.totals) {
        totals_ = *tick.totals;
        emit totalsChanged();
    }
    if (!tick.alerts.isEmpty()) {
        alerts_ = tick.alerts + alerts_;
        if (alerts_.size() > maximumAlerts) alerts_.resize(maximumAlerts);
        emit alertsChanged();
    }
    processes_ = tick.processes;

    // The first pass is a raw sample without rates; nothing is judged from it.
    if (ticks_ < 2) return;

    if (!hasSample_) {
        hasSample_ = true;
        emit hasSampleChanged();
    }
    appendLivePoints(snapshot_);

    // Sensors, servers and startup items may come from earlier passes.
    HealthReport report = HealthReport::make(snapshot_, sensors_, tick.cpuTenMinuteAverage, projects_, startupItems_,
                                             *reportMachine_);
    // Views also show the thermal state the report was scored with when this signal comes, so
    // it comes when either moved; most passes change neither.
    const ThermalState thermal = thermal_->lastOrRead();
    const bool reportMoved = !reportedThermal_ || thermal != *reportedThermal_ || report != report_;
    report_ = std::move(report);
    reportedThermal_ = thermal;
    if (reportMoved) emit reportChanged();
    const int score = report_.score;
    const MemoryStats& memory = snapshot_.memory;
    const int memoryPercent =
        memory.total == 0 ? 0 : truncatedPercent(double(memory.used()) / double(memory.total) * 100.0);
    menuBar_->update(score, truncatedPercent(snapshot_.cpu.total), memoryPercent, snapshot_.cpu.total);
    sampler_->postLastScore(score);
    if (env_.publishWidgets) env_.publishWidgets(report_, snapshot_, *history_);
}

void AppModel::updateVisibility()
{
    const bool visible = env_.windowVisible();
    if (visible == watched_) return;
    watched_ = visible;
    sampler_->postWatched(visible);
    schedule(timer_.get(), visible ? watchedCadence : unwatchedCadence);
}

void AppModel::appendLivePoints(const SystemSnapshot& snapshot)
{
    const Date now = snapshot.date;
    // Every metric's list holds the same dates, so one list tells whether they are in order.
    const QList<HistoryPoint>& any = live_[Metric::cpu];
    liveInOrder_ = liveInOrder_ && (any.isEmpty() || any.constLast().date <= now);
    const auto tooOld = [now](const HistoryPoint& point) {
        return now.timeIntervalSince(point.date) > liveWindowSeconds;
    };
    for (Metric metric : allCases<Metric>()) {
        QList<HistoryPoint>& points = live_[metric];
        const HistoryPoint point{now, snapshot.value(metric)};
        // Points older than the window go; one exactly at its edge stays. While the dates
        // ascend those are a run at the front. After the wall clock steps back the oldest
        // points need not be at the front, so every point is looked at.
        if (!liveInOrder_) {
            points.append(point);
            points.removeIf(tooOld);
            continue;
        }
        const auto firstKept = std::find_if_not(points.cbegin(), points.cend(), tooOld);
        dropFrontAndAppend(points, firstKept - points.cbegin(), point);
    }
    if (!liveInOrder_) {
        const QList<HistoryPoint>& points = live_[Metric::cpu];
        const auto outOfOrder = [](const HistoryPoint& a, const HistoryPoint& b) { return !(a.date <= b.date); };
        liveInOrder_ = std::adjacent_find(points.cbegin(), points.cend(), outOfOrder) == points.cend();
    }
    emit liveChanged();
}

void AppModel::wake()
{
    if (watched_) return;
    watched_ = true;
    sampler_->postWatched(true);
    schedule(timer_.get(), wakeCadence);
}

std::optional<RunningApplication> AppModel::runningApplication(const QString& bundlePath) const
{
    for (const RunningApplication& application : processes_.runningApplications) {
        if (application.bundlePath == bundlePath) return application;
    }
    return std::nullopt;
}

void AppModel::quit(const AppUsage& app, bool force)
{
    // The system's own processes are never the user's to quit.
    if (app.isSystem()) return;
    if (app.bundlePath) {
        if (const auto application = runningApplication(*app.bundlePath)) {
            env_.processControl->terminateApplication(*application, force);
            return;
        }
    }
    const int sig = force ? SIGKILL : SIGTERM;
    for (const ProcessUsage& process : app.processes) {
        // Only a process that is still the one listed: same executable in the last pass, and
        // the control checks that the pid still has that pass's start time.
        const auto identity = processes_.identities.constFind(process.pid);
        if (identity == processes_.identities.cend() || identity->path != process.path) continue;
        env_.processControl->signal(process.pid, identity->startTime, sig);
    }
}

std::optional<ProcessIdentity> AppModel::identity(qint32 pid) const
{
    const auto found = processes_.identities.constFind(pid);
    if (found == processes_.identities.cend()) return std::nullopt;
    return *found;
}

bool AppModel::signalProcess(qint32 pid, const ProcessIdentity& seen, bool force)
{
    if (seen.startTime == 0) return false;
    // A pass after the choice that lists another process under this pid: the one the user
    // chose has gone, whatever the pid holds now.
    if (const auto current = identity(pid); current && *current != seen) return false;
    return env_.processControl->signal(pid, seen.startTime, force ? SIGKILL : SIGTERM);
}

void AppModel::reveal(const QString& path)
{
    if (env_.revealInFileManager && !path.isEmpty()) env_.revealInFileManager(path);
}

void AppModel::quitBundlePath(const QString& bundlePath)
{
    if (const auto application = runningApplication(bundlePath))
        env_.processControl->terminateApplication(*application, false);
}

DevServerScanner::StopResult AppModel::stop(const DevServer& server)
{
    using StopResult = DevServerScanner::StopResult;
    const StopResult result = env_.stopDevServer ? env_.stopDevServer(server) : StopResult::refused;
    // A refused stop leaves the server running, so it stays listed.
    if (result == StopResult::refused) return result;
    QList<DevProject> kept;
    for (const DevProject& project : projects_) {
        DevProject shortened{project.name, {}};
        for (const DevServer& other : project.servers) {
            if (other.pid != server.pid) shortened.servers.append(other);
        }
        if (!shortened.servers.isEmpty()) kept.append(std::move(shortened));
    }
    projects_ = std::move(kept);
    emit projectsChanged();
    return result;
}

void AppModel::publishStartupItems(QList<StartupItem> items)
{
    startupItems_ = std::move(items);
    emit startupItemsChanged();
}

void AppModel::rescanStartupItems()
{
    auto scan = env_.scanStartupItems;
    if (!scan) return;
    MainExecutor* main = env_.mainExecutor;
    const QPointer<AppModel> weak(this);
    env_.runUserInitiated([scan, main, weak] {
        QList<StartupItem> items = scan();
        main->post([weak, items = std::move(items)]() mutable {
            if (weak) weak->publishStartupItems(std::move(items));
        });
    });
}

void AppModel::remove(const StartupItem& item)
{
    auto scan = env_.scanStartupItems;
    auto removeItem = env_.removeStartupItem;
    if (!scan || !removeItem) return;
    MainExecutor* main = env_.mainExecutor;
    const QPointer<AppModel> weak(this);
    env_.runUserInitiated([scan, removeItem, item, main, weak] {
        removeItem(item);
        QList<StartupItem> items = scan();
        main->post([weak, items = std::move(items)]() mutable {
            if (weak) weak->publishStartupItems(std::move(items));
        });
    });
}

void AppModel::insertAlert(const HealthAlert& alert)
{
    alerts_.prepend(alert);
    emit alertsChanged();
}

std::function<void(const HealthAlert&)> AppModel::alertHook()
{
    const QPointer<AppModel> weak(this);
    return [weak](const HealthAlert& alert) {
        if (weak) weak->insertAlert(alert);
    };
}

} // namespace orvalis
