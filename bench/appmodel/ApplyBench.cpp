// The main thread's share of a sampling pass: applying one tick of a machine with 500
// processes to the app model (published state, live points, report, menu-bar label, widget).
#include "bench/appmodel/IdleAppModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace orvalis;

namespace {

// 500 processes in 125 apps, as a busy desktop has.
Tick busyTick(Date date)
{
    Tick tick;
    tick.snapshot = SystemSnapshot::empty(date);
    tick.snapshot.cpu.total = 23.5;
    tick.snapshot.cpu.perCore = QList<double>(16, 20.0);
    tick.snapshot.memory.total = 32ull << 30;
    tick.snapshot.memory.app = 12ull << 30;
    tick.snapshot.memory.wired = 3ull << 30;
    qint32 pid = 1000;
    for (int a = 0; a < 125; ++a) {
        AppUsage app;
        app.id = QStringLiteral("/usr/share/applications/app%1.desktop").arg(a);
        app.name = QStringLiteral("App %1").arg(a);
        app.bundlePath = app.id;
        for (int p = 0; p < 4; ++p) {
            ProcessUsage process;
            process.pid = pid++;
            process.name = QStringLiteral("worker%1").arg(p);
            process.path = QStringLiteral("/usr/lib/app%1/worker%2").arg(a).arg(p);
            process.cpu = 0.5 * p;
            process.memory = quint64(50 + a) << 20;
            app.processes.append(process);
            tick.processes.identities.insert(process.pid, ProcessIdentity{quint64(process.pid) * 1000, process.path});
        }
        tick.processes.runningApplications.append(RunningApplication{app.processes.first().pid, app.id, QString(), 1});
        tick.snapshot.apps.append(app);
    }
    return tick;
}

// range(0): whether views keep the live lists from pass to pass, as the open window's charts do.
void BM_ApplyTick500Processes(benchmark::State& state)
{
    const bool viewsHoldLive = state.range(0) != 0;
    QHash<Metric, QList<HistoryPoint>> shown;
    bench::IdleAppModel idle(
        [](Settings& settings) { settings.setString(QStringLiteral("menuBarStyle"), QStringLiteral("graphs")); });
    AppModel& model = *idle.model;

    Tick tick = busyTick(idle.clock.now());
    // Warm up past the live window so the lists are at their steady length of 150 points.
    for (int i = 0; i < 160; ++i) {
        tick.snapshot.date = tick.snapshot.date.addingSeconds(2);
        model.apply(tick);
    }
    for (auto _ : state) {
        tick.snapshot.date = tick.snapshot.date.addingSeconds(2);
        model.apply(tick);
        if (viewsHoldLive) shown = model.live();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(viewsHoldLive ? "views hold the live lists" : "no views");
}
BENCHMARK(BM_ApplyTick500Processes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
