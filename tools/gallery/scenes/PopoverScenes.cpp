// Scenes of the tray popover on a busy machine: with a battery, on a desktop without one, on one
// with neither a graphics device nor a power reading ("-bare"), and in the first minutes at full
// load, while the report checks the processor.
#include "app/Core/Health/HealthReport.h"
#include "app/UI/Popover/MenuBarView.h"
#include "tools/gallery/GalleryRegistry.h"

#include <cmath>
#include <limits>

namespace orvalis::gallery {
namespace {

// A fixed moment, so the pictures do not change from run to run.
constexpr double start = 1'700'000'000;
// Matches the end of wave(): 150 points two seconds apart from start, with the last at start +
// 298.
const Date now = Date::fromSecondsSince1970(start + 300);

// Hands every view the same date. The other two readings stay at zero.
class FixedClock final : public Clock {
public:
    Date now() const override { return gallery::now; }
    double monotonic() const override { return 0; }
    double uptime() const override { return 0; }
};

// A single function-local instance, so the pointer given to each view stays valid for as long as
// the program runs.
const FixedClock& fixedClock()
{
    static const FixedClock clock;
    return clock;
}

// Builds 150 points two seconds apart, clamped at zero. For example, wave(35, 15, 0) stays between
// 20 and 50.
QList<HistoryPoint> wave(double base, double amplitude, double phase)
{
    QList<HistoryPoint> points;
    for (int i = 0; i < 150; ++i)
        points.append({Date::fromSecondsSince1970(start + i * 2), std::max(0.0, base + amplitude * std::sin(i * 0.2 + phase))});
    return points;
}

// Splits the app's totals evenly over its processes. For example, 3000 MiB over 120 processes
// gives 25 MiB each. Pids start at 1000 in every app.
AppUsage app(const QString& name, quint64 memory, double cpu, double power, int processes)
{
    const QString id = name == AppUsage::systemOwnerKey ? name : QStringLiteral("proc:") + name;
    AppUsage usage{id, name, std::nullopt, std::nullopt, {}};
    for (int i = 0; i < processes; ++i) {
        ProcessUsage process;
        process.pid = 1000 + i;
        process.name = name;
        process.cpu = cpu / processes;
        process.memory = memory / processes;
        process.power = power / processes;
        usage.processes.append(process);
    }
    return usage;
}

// Names the project after the server and dates its last activity idleSeconds before now. For
// example, 5400 puts it 90 minutes back.
DevServer server(qint32 pid, const QString& name, QList<int> ports, quint64 memory, double idleSeconds)
{
    DevServer s;
    s.pid = pid;
    s.name = name;
    s.project = name;
    s.ports = std::move(ports);
    s.memory = memory;
    s.lastActive = now.addingSeconds(-idleSeconds);
    return s;
}

// Only laptop gets a battery. firstMinutes and desktop report system power, and bare reports
// neither graphics nor power.
enum class Machine { laptop, desktop, bare, firstMinutes };

MenuBarView::State busyMachine(Machine machine)
{
    const bool battery = machine == Machine::laptop;
    constexpr quint64 MiB = 1ull << 20;
    MenuBarView::State state;
    state.snapshot = SystemSnapshot::empty(now);
    state.snapshot.cpu.total = 37.4;
    state.snapshot.cpu.load1 = 3.21;
    state.snapshot.memory = {16384 * MiB, 7200 * MiB, 2100 * MiB, 900 * MiB, 3000 * MiB, 1200 * MiB, 0,
                             MemoryStats::Pressure::normal};
    state.snapshot.disk = {2'400'000, 600'000, {{"root", "/", 500'000'000'000, 182'000'000'000}}};
    state.snapshot.network.inRate = 1'250'000;
    state.snapshot.network.outRate = 84'000;
    const bool measured = machine != Machine::bare;
    if (measured) {
        state.snapshot.gpu.utilization = 12;
        state.snapshot.gpu.memoryInUse = 740 * MiB;
        state.snapshot.gpu.measured = true;
        state.snapshot.gpu.found = true;
        if (battery) state.snapshot.battery = {true, 76, false, false, 412, 91.7, 31, 125, 8.4, true};
        else state.snapshot.battery.systemPower = 38.2;
        state.snapshot.battery.powerMeasured = true;
    }
    state.snapshot.apps = {
        app("macOS", 3000 * MiB, 40, 6, 120),
        app("Firefox", 2400 * MiB, 55, 4.2, 14),
        app("Code", 1900 * MiB, 22, 2.1, 9),
        app("Slack", 820 * MiB, 3, 0.6, 5),
        app("node", 610 * MiB, 12, 1.4, 3),
        app("Terminal", 240 * MiB, 1, 0.2, 2),
        app("Music", 180 * MiB, 2, 0.4, 1),
    };

    SensorsSnapshot sensors;
    sensors.cpuCelsius = 61.8;
    sensors.fans = {{0, "Left", 2180, 1200, 6000}, {1, "Right", 2240, 1200, 6000}};
    state.sensors = sensors;
    state.score = 82;
    state.scoreLabel = QStringLiteral("Good");
    state.firstInsight = QStringLiteral("Firefox has used a lot of processor time for the last ten minutes");
    // The energy series sits near 8 with a battery and near 38 without one, in line with each
    // snapshot's power figure.
    state.live = {{Metric::cpu, wave(35, 15, 0)},         {Metric::memory, wave(10e9, 4e8, 1)},
                  {Metric::disk, wave(2e6, 1.5e6, 2)},    {Metric::network, wave(1e6, 8e5, 3)},
                  {Metric::gpu, wave(12, 8, 4)},          {Metric::energy, wave(battery ? 8 : 38, 3, 5)}};
    // The points are kept with NaN values rather than removed, so the series still spans the same
    // 150 timestamps.
    if (!measured) {
        // Per-process power is not read on Linux either: the apps carry zeros that mean nothing.
        for (AppUsage& usage : state.snapshot.apps) {
            for (ProcessUsage& process : usage.processes) process.power = 0;
        }
        for (Metric unmeasured : {Metric::gpu, Metric::energy}) {
            for (HistoryPoint& point : state.live[unmeasured]) point.value = std::numeric_limits<double>::quiet_NaN();
        }
    }
    if (machine == Machine::firstMinutes) {
        // Full load since the start: no ten-minute average yet, so the report is checking.
        state.snapshot.cpu.total = 98;
        // mid(120) keeps the last 30 points, one minute of samples from start + 240 to start +
        // 298.
        state.live[Metric::cpu] = wave(96, 2, 0).mid(120);
        // The score, label and insight come from this report object, so the popover shows what the
        // report itself gives while checking.
        const HealthReport report{100, {}, true};
        state.score = report.score;
        state.scoreLabel = report.label();
        state.firstInsight = report.checkingText();
    }
    // The servers have been idle 1 minute, 90 minutes, 30 seconds and 2 hours, and docs listens on
    // no port.
    state.projects = {
        {"shop", {server(41, "shop-web", {5173, 5174}, 420 * MiB, 60), server(42, "shop-api", {8080}, 180 * MiB, 5400)}},
        {"notes", {server(43, "notes", {3000}, 260 * MiB, 30), server(44, "docs", {}, 90 * MiB, 7200)}},
    };
    // The alerts are 4, 90 and 150 minutes old.
    state.alerts = {
        {QStringLiteral("Firefox is using a lot of CPU"), QStringLiteral("Firefox"), std::nullopt, now.addingSeconds(-240)},
        {QStringLiteral("Disk space is running low"), std::nullopt, std::nullopt, now.addingSeconds(-5400)},
        {QStringLiteral("Older alert"), std::nullopt, std::nullopt, now.addingSeconds(-9000)},
    };
    AIUsageSummary ai;
    ai.rows = {{AIUsageSummary::startOfPeriod(1, now), AITool::claude, QStringLiteral("claude-sonnet-4-5"),
                QStringLiteral("shop"), {120'000, 48'000, 300'000, 2'900'000}, 2.1}};
    ai.codexLimits = AICodexLimits{now, QStringLiteral("plus"), AIPlanLimit{18, 300, now.addingSeconds(3600)},
                                   AIPlanLimit{42, 10080, now.addingSeconds(86400)}};
    state.ai = ai;
    return state;
}

std::unique_ptr<QWidget> popover(Machine machine, int availableHeight = 0)
{
    MenuBarView::Environment env;
    // The state is rebuilt from busyMachine each time the view asks for it.
    env.state = [machine] { return busyMachine(machine); };
    env.clock = &fixedClock();
    auto view = std::make_unique<MenuBarView>(std::move(env));
    // An availableHeight of 0 leaves the view at its own size. Any other value fits it into a
    // 1366-wide area of that height.
    if (availableHeight > 0) view->fitInto(QRect(0, 0, 1366, availableHeight));
    return view;
}

const Registration popoverScenes{{
    {QStringLiteral("popover-battery"), {360, 848}, [] { return popover(Machine::laptop); }},
    {QStringLiteral("popover-power"), {360, 848}, [] { return popover(Machine::desktop); }},
    {QStringLiteral("popover-bare"), {360, 848}, [] { return popover(Machine::bare); }},
    {QStringLiteral("popover-first-minutes"), {360, 848}, [] { return popover(Machine::firstMinutes); }},
    // A laptop screen at double scale leaves 370 px under the panel: the middle scrolls.
    {QStringLiteral("popover-short-screen"), {360, 370}, [] { return popover(Machine::laptop, 370); }},
}};

} // namespace
} // namespace orvalis::gallery
