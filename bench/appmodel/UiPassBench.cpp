// A window pass: applying a pass's tick to the app model and repainting the window's visible
// page (sidebar included), with real sampling passes (the machine padded to about 500
// processes) and with fixed made-up ones, beside one real sampling pass for scale.
// Budget: a window pass at most 1 % of one core at the two-second cadence, 20 ms of processor
// time, at 1x and at 2x (`--scale=2`, or QT_SCALE_FACTOR).
#include "Helper/Shared/Files/DirectoryEntries.h"
#include "app/App/Wiring/MachineParts.h"
#include "app/Model/AppModel.h"
#include "app/Model/Models.h"
#include "app/UI/Router/ContentView.h"
#include "app/UI/Router/PageRegistry.h"
#include "platform/runtime/Clock.h"

#include "bench/RatioReporter.h"
#include "bench/appmodel/BusyTick.h"
#include "bench/appmodel/IdleAppModel.h"
#include "bench/Sleepers.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

using namespace orvalis;

namespace {

constexpr int targetProcesses = 500;
constexpr SidebarItem pages[] = {SidebarItem::overview, SidebarItem::cpu, SidebarItem::memory};

int processCount()
{
    int count = 0;
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    forEachDirectoryEntry(procFd, [&](std::string_view name) { count += pidFromName(name) ? 1 : 0; });
    ::close(procFd);
    return count;
}

// The real readers' pass, as the sampler queue makes it.
struct RealPass {
    SamplerParts parts = machineSamplerParts(Clock::system());

    Tick next()
    {
        Tick tick;
        parts.sampleSystem(tick.snapshot);
        tick.snapshot.apps = parts.sampleProcesses({});
        tick.processes = parts.processHandles();
        return tick;
    }
};

RealPass& realPass()
{
    static RealPass pass;
    return pass;
}

void BM_SamplingPass(benchmark::State& state)
{
    RealPass& pass = realPass();
    pass.next(); // the first pass reads paths and owners once
    for (auto _ : state) {
        const Tick tick = pass.next();
        benchmark::DoNotOptimize(tick.snapshot.apps.size());
    }
}

// Applies `ticks` in turn, each followed by the repaint, on the page of range(0).
void runUiPass(benchmark::State& state, bench::IdleAppModel& idle, Tick (&ticks)[2])
{
    AppModel& model = *idle.model;
    Models models{model};
    PageRegistry registry;
    registerPages(registry);
    ContentView view(models, registry);
    view.resize(1100, 760);
    model.setSelection(pages[state.range(0)]);
    // The page the selection replaced is released once control is back in an event loop; this
    // benchmark never enters one (processEvents does not run deferred deletions), so release it
    // here, or the hidden page keeps following the model on every pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    view.show();
    // Past the live window, so the charts hold their steady number of points.
    Date date = idle.clock.now();
    for (int i = 0; i < 160; ++i) {
        date = date.addingSeconds(2);
        ticks[i % 2].snapshot.date = date;
        model.apply(ticks[i % 2]);
    }
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        date = date.addingSeconds(2);
        Tick& tick = ticks[++i % 2];
        tick.snapshot.date = date;
        model.apply(tick);
        QApplication::processEvents();
    }
    state.SetLabel(rawValue(pages[state.range(0)]).toStdString());
}

// Two real passes read as the app reads them with a window open, two seconds apart, kept for
// every page. Passes read a few milliseconds apart measure the processors over a scheduler tick
// or two: they read 0 % or 100 % for a core and swing the whole machine's figure by tens of
// points, which no window at that cadence shows.
const std::array<Tick, 2>& cadenceTicks()
{
    static const std::array<Tick, 2> ticks = [] {
        constexpr auto cadence = std::chrono::seconds(2);
        RealPass& pass = realPass();
        pass.next();
        std::this_thread::sleep_for(cadence);
        Tick first = pass.next();
        std::this_thread::sleep_for(cadence);
        return std::array<Tick, 2>{std::move(first), pass.next()};
    }();
    return ticks;
}

void BM_UiPass(benchmark::State& state)
{
    bench::IdleAppModel idle;
    // Applied in turn so that every figure moves.
    Tick ticks[2] = {cadenceTicks()[0], cadenceTicks()[1]};
    runUiPass(state, idle, ticks);
}

// The same with two made-up passes of 500 processes in 125 apps: the work does not depend on
// what else runs on the machine, so instruction counts compare across runs.
void BM_UiPassFixed(benchmark::State& state)
{
    bench::IdleAppModel idle;
    Tick ticks[2] = {bench::busyTick(idle.clock.now(), 1.0), bench::busyTick(idle.clock.now(), 1.3)};
    runUiPass(state, idle, ticks);
}

BENCHMARK(BM_SamplingPass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_UiPass)->DenseRange(0, std::size(pages) - 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_UiPassFixed)->DenseRange(0, std::size(pages) - 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // --scale=N renders the window at N device pixels per point; taken out before the
    // benchmark library reads the arguments.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.rfind("--scale=", 0) == 0) qputenv("QT_SCALE_FACTOR", QByteArray(argv[i] + 8));
        else argv[kept++] = argv[i];
    }
    argc = kept;
    bench::Sleepers padding(targetProcesses - processCount());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The sampling pass grows with the processes running; the figures hold for this count.
    std::printf("processes during the run: %d\n", processCount());
    padding.stop();

    constexpr double budgetMs = 20; // 1 % of one core at a pass every two seconds
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1;
    const double sampling = reporter.cpuTimes["BM_SamplingPass/min_time:1.000"];
    for (const char* kind : {"BM_UiPass", "BM_UiPassFixed"}) {
        for (std::size_t page = 0; page < std::size(pages); ++page) {
            const double ui = reporter.cpuTimes[std::string(kind) + "/" + std::to_string(page) + "/min_time:1.000"];
            if (ui > 0)
                std::printf("%s, %s page at %gx: window pass %.3f ms of processor time (budget %.0f ms), "
                            "sampling pass %.3f ms\n",
                            kind, rawValue(pages[page]).toStdString().c_str(), scale, ui, budgetMs, sampling);
        }
    }
    return 0;
}
