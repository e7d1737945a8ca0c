// The app list's share of a pass on the main thread: updating its rows for a busy machine of 500
// apps and 3000 processes, with figures that move every pass so the order changes. Budget: well
// under 4 ms, so a 2-s cadence never stutters.
#include "app/Core/Values/CpuCores.h"
#include "app/UI/AppList/AppListDelegate.h"
#include "app/UI/AppList/AppListModel.h"
#include "app/UI/AppList/AppListTree.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <random>

using namespace orvalis;

namespace {

constexpr int appCount = 500;
constexpr int processesPerApp = 6;

QList<AppUsage> busyApps(std::mt19937& random)
{
    std::uniform_real_distribution<double> cpu(0, 20);
    QList<AppUsage> apps;
    apps.reserve(appCount);
    qint32 pid = 1000;
    for (int a = 0; a < appCount; ++a) {
        AppUsage app;
        app.id = QStringLiteral("/usr/share/applications/app%1.desktop").arg(a);
        app.name = QStringLiteral("App %1").arg(a);
        app.bundlePath = app.id;
        for (int p = 0; p < processesPerApp; ++p) {
            ProcessUsage process;
            process.pid = pid++;
            process.name = QStringLiteral("worker%1").arg(p);
            process.cpu = cpu(random);
            process.memory = quint64(50 + a) << 20;
            app.processes.append(process);
        }
        apps.append(std::move(app));
    }
    return apps;
}

// Twenty distinct passes, made before timing, so the loop measures the list alone.
QList<QList<AppUsage>> passes()
{
    std::mt19937 random(7);
    QList<QList<AppUsage>> out;
    for (int i = 0; i < 20; ++i) out.append(busyApps(random));
    return out;
}

void openSome(AppListModel& model)
{
    for (int a = 0; a < appCount; a += 50) model.toggle(QStringLiteral("/usr/share/applications/app%1.desktop").arg(a));
}

void BM_AppListModelPass(benchmark::State& state)
{
    setCpuCoresForTesting(8);
    const QList<QList<AppUsage>> inputs = passes();
    AppListModel model(Metric::cpu);
    model.setApps(inputs[0]);
    openSome(model);
    qsizetype i = 0;
    for (auto _ : state) model.setApps(inputs[++i % inputs.size()]);
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_AppListModelPass)->Unit(benchmark::kMicrosecond);

// Figures that move while the order holds: every app's processes scaled alike, pass to pass.
QList<QList<AppUsage>> steadyPasses()
{
    std::mt19937 random(7);
    const QList<AppUsage> first = busyApps(random);
    QList<QList<AppUsage>> out;
    for (int i = 0; i < 20; ++i) {
        QList<AppUsage> apps = first;
        for (AppUsage& app : apps)
            for (ProcessUsage& process : app.processes) process.cpu *= 1 + 0.01 * (i + 1);
        out.append(std::move(apps));
    }
    return out;
}

// The same with the list's tree on the model, set up as the list sets it up, painted by the
// list's delegate, the view's own relayout and repaint included. Argument 0: the order changes
// every pass; 1: the figures move and the order holds.
void BM_AppListViewPass(benchmark::State& state)
{
    setCpuCoresForTesting(8);
    const QList<QList<AppUsage>> inputs = state.range(0) == 0 ? passes() : steadyPasses();
    AppListModel model(Metric::cpu);
    AppListTree view;
    view.setModel(&model);
    view.setItemDelegate(new AppListDelegate(&view));
    view.resize(800, 600);
    model.setApps(inputs[0]);
    openSome(model);
    view.show();
    QApplication::processEvents();
    qsizetype i = 0;
    for (auto _ : state) {
        model.setApps(inputs[++i % inputs.size()]);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AppListViewPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a page's list does on every pass: a few dozen apps, every figure moving and neighbours
// trading places, two passes in turn, with the list as tall as its rows inside a page that shows
// only its first rows. Argument: the apps that trade places each pass (pairs from the top).
QList<AppUsage> pageApps(double scale, int trading)
{
    constexpr int count = 40;
    QList<AppUsage> apps;
    qint32 pid = 100;
    for (int a = 0; a < count; ++a) {
        AppUsage app;
        app.id = QStringLiteral("proc:app%1").arg(a);
        app.name = QStringLiteral("Application number %1").arg(a);
        for (int p = 0; p <= a % 3; ++p) {
            ProcessUsage process;
            process.pid = pid++;
            process.name = QStringLiteral("helper%1").arg(p);
            // Apart enough that only the trading pairs change order.
            const bool swaps = a < 2 * trading && scale > 1;
            const int rank = swaps ? (a % 2 == 0 ? a + 1 : a - 1) : a;
            process.cpu = (60.0 - rank) * (swaps ? 1 : scale) / (1 + a % 3);
            app.processes.append(process);
        }
        apps.append(std::move(app));
    }
    return apps;
}

void BM_AppListPagePass(benchmark::State& state)
{
    setCpuCoresForTesting(8);
    const int trading = int(state.range(0));
    const QList<AppUsage> ticks[2] = {pageApps(1.0, trading), pageApps(1.013, trading)};
    AppListModel model(Metric::cpu);
    QWidget page;
    page.resize(700, 300);
    AppListTree view(&page);
    view.setModel(&model);
    view.setItemDelegate(new AppListDelegate(&view));
    model.setApps(ticks[0]);
    view.resize(700, AppListDelegate::height(AppListModel::Kind::app) * model.rowCount());
    view.move(0, 40);
    page.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        model.setApps(ticks[++i % 2]);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AppListPagePass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
