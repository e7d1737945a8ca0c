// The main thread's share of a sampling pass: applying one tick of a machine with 500
// processes to the app model (published state, live points, report, menu-bar label, widget).
#include "bench/appmodel/BusyTick.h"
#include "bench/appmodel/IdleAppModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace orvalis;

namespace {

// range(0): whether views keep the live lists from pass to pass, as the open window's charts do.
void BM_ApplyTick500Processes(benchmark::State& state)
{
    const bool viewsHoldLive = state.range(0) != 0;
    QHash<Metric, QList<HistoryPoint>> shown;
    bench::IdleAppModel idle(
        [](Settings& settings) { settings.setString(QStringLiteral("menuBarStyle"), QStringLiteral("graphs")); });
    AppModel& model = *idle.model;

    Tick tick = bench::busyTick(idle.clock.now());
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
