/*
 * Test doubles and a rig that build an AppModel without real hardware readers, timers or process
 * control. HandTimer records each schedule request and runs the sampler handler only when a test
 * calls fire(). ScriptedMachine supplies sampler readers that return whatever fields the test has
 * set and count how often the gated readers ran. RecordingControl and SetThermal stand in for
 * process control and thermal state. ModelRig wires all of these into AppModel::Environment, and
 * pass() advances the fake clock, fires the timer, then runs pending main-thread work so the model
 * applies the pass's results.
 */
#pragma once

#include "app/Model/AppModel.h"
#include "app/Model/MenuBarStyle.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/ManualExecutor.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace orvalis::test {

// A timer that fires only when the test says so; the pass still runs on the sampler queue.
class HandTimer final : public SamplingTimer {
public:
    // One recorded schedule() call; the defaulted == lets tests compare whole vectors of them.
    struct Schedule {
        double delay, interval, leeway;
        bool operator==(const Schedule&) const = default;
    };

    HandTimer(SerialQueue& queue, std::function<void()> handler) : queue_(queue), handler_(std::move(handler)) {}

    // Only records the request; nothing fires until a test calls fire().
    void schedule(double delay, double interval, double leeway) override
    {
        schedules.push_back({delay, interval, leeway});
    }
    // Hands the handler to the queue's sync, so the pass runs on the sampler queue as it would
    // from a real timer.
    void fire() { queue_.sync(handler_); }

    std::vector<Schedule> schedules;

private:
    // Held by reference, so the queue must outlive this timer.
    SerialQueue& queue_;
    std::function<void()> handler_;
};

class RecordingControl final : public ProcessControl {
public:
    struct Sent {
        qint32 pid;
        quint64 start;
        int sig;
        bool operator==(const Sent&) const = default;
    };
    struct Terminated {
        qint32 pid;
        bool force;
        bool operator==(const Terminated&) const = default;
    };

    // Records the pid, the expected start time and the signal, and always reports success.
    bool signal(qint32 pid, quint64 expectedStartTime, int sig) override
    {
        sent.push_back({pid, expectedStartTime, sig});
        return true;
    }
    // Records only the pid and the force flag, and always reports success.
    bool terminateApplication(const RunningApplication& application, bool force) override
    {
        terminated.push_back({application.pid, force});
        return true;
    }

    std::vector<Sent> sent;
    std::vector<Terminated> terminated;
};

class SetThermal final : public ThermalStateSource {
public:
    ThermalState thermalState() const override { return state; }
    // Tests assign this to change what the model reads; it starts at nominal.
    ThermalState state = ThermalState::nominal;
};

// How often each reader ran; written on the sampler queue, read after a synchronous pass.
struct CallCounts {
    int sensors = 0;
    int devScan = 0;
    int peripherals = 0;
    int startup = 0;
    int alerts = 0;
    int weekly = 0;
};

// Scripted readers: the snapshot is dated by the fake clock and carries `cpu` and `apps`.
struct ScriptedMachine {
    FakeClock clock;
    CallCounts calls;
    double cpu = 0;
    MemoryStats memory;
    QList<AppUsage> apps;
    QHash<qint32, QList<int>> ports;
    // Captures the map that sampleProcesses was last given.
    QHash<qint32, QList<int>> portsSeenByProcesses;
    // Captures the processes that scanDevServers was last given.
    QHash<qint32, ProcessUsage> processesSeenByScan;
    ProcessHandles handles;
    QList<HealthAlert> alertsToRaise;
    QList<StartupItem> startupItems;

    // Every lambda captures this, so the machine must outlive any sampler built from these parts.
    SamplerParts parts()
    {
        SamplerParts p;
        p.sampleSystem = [this](SystemSnapshot& s) {
            s.date = clock.now();
            s.cpu.total = cpu;
            s.memory = memory;
        };
        p.sampleProcesses = [this](const QHash<qint32, QList<int>>& seen) {
            portsSeenByProcesses = seen;
            return apps;
        };
        p.parents = [] { return QHash<qint32, qint32>{}; };
        p.processHandles = [this] { return handles; };
        p.portsByPID = [this] { return ports; };
        p.readSensors = [this] {
            ++calls.sensors;
            SensorsSnapshot s;
            // A fixed 50 °C reading; only the call count varies.
            s.cpuCelsius = 50;
            return s;
        };
        p.scanDevServers = [this](const QHash<qint32, ProcessUsage>& processes, const QHash<qint32, qint32>&) {
            ++calls.devScan;
            processesSeenByScan = processes;
            return QList<DevProject>{};
        };
        p.readPeripherals = [this] {
            ++calls.peripherals;
            return QList<PeripheralBattery>{};
        };
        p.scanStartupItems = [this] {
            ++calls.startup;
            return startupItems;
        };
        p.evaluateAlerts = [this](const SystemSnapshot&) {
            ++calls.alerts;
            // Hands over the scripted alerts once and leaves the list empty, so each alert comes
            // from one evaluation only.
            return std::exchange(alertsToRaise, {});
        };
        p.sendWeeklyReportIfDue = [this](HistoryStore&, Date) { ++calls.weekly; };
        return p;
    }
};

// An app model over scripted readers, a hand-fired timer, a hand-pumped main thread and a real
// history database in a temporary folder.
struct ModelRig {
    // The model is declared last, so it is destroyed first, before the settings, clock, executor
    // and doubles it points to.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    ManualExecutor main;
    ScriptedMachine machine;
    RecordingControl control;
    SetThermal thermal;
    // Read each time the model asks whether the window is visible, so a test can flip it between
    // passes.
    bool visible = true;
    HandTimer* timer = nullptr;
    int userInitiatedRuns = 0;
    QList<QString> removedStartupItems;
    std::vector<std::pair<qint32, Date>> stoppedServers;
    int widgetPublishes = 0;
    std::unique_ptr<AppModel> model;

    // `historyPath` replaces the database in the temporary folder (for a file that cannot be opened).
    explicit ModelRig(std::optional<QString> historyPath = std::nullopt)
    {
        AppModel::Environment env;
        env.settings = &settings;
        env.clock = &machine.clock;
        env.mainExecutor = &main;
        // With no path given, the history database lives in the temporary folder and is removed
        // with it.
        env.historyPath = historyPath.value_or(dir.filePath(QStringLiteral("history.sqlite")));
        // Builds fresh parts from the machine each time, all reading the machine's current fields.
        env.samplerParts = [this] { return machine.parts(); };
        env.timer = [this](SerialQueue& queue, std::function<void()> handler) {
            auto made = std::make_unique<HandTimer>(queue, std::move(handler));
            // Keeps a raw pointer while the model owns the timer; pass() dereferences it, so
            // env.timer must have been called by then.
            timer = made.get();
            return made;
        };
        env.windowVisible = [this] { return visible; };
        env.processControl = &control;
        env.thermal = &thermal;
        env.publishWidgets = [this](const HealthReport&, const SystemSnapshot&, HistoryStore&) { ++widgetPublishes; };
        env.scanStartupItems = [this] { return machine.startupItems; };
        env.removeStartupItem = [this](const StartupItem& item) { removedStartupItems.append(item.filePath); };
        env.stopDevServer = [this](const DevServer& server) {
            stoppedServers.emplace_back(server.pid, server.startedAt);
            // Records the pid and start date and always reports the server as signalled.
            return DevServerScanner::StopResult::signalled;
        };
        // Runs the work inline on the calling thread and counts the runs, so its effects are
        // visible right after the call.
        env.runUserInitiated = [this](std::function<void()> work) {
            ++userInitiatedRuns;
            work();
        };
        model = std::make_unique<AppModel>(std::move(env));
    }

    // One timer firing `seconds` after the last, applied on the main thread.
    void pass(double seconds = 2)
    {
        // Defaults to two seconds between passes.
        machine.clock.advance(seconds);
        timer->fire();
        main.runPending();
    }

    bool samplerWatched()
    {
        // Reads isWatched through the sampler's own queue instead of from the test thread.
        return model->sampler().queue().syncResult([this] { return model->sampler().isWatched(); });
    }
};

} // namespace orvalis::test
