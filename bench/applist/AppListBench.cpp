// The app list's share of a pass on the main thread: updating its rows for a busy machine of 500
// apps and 3000 processes, with figures that move every pass so the order changes. Budget: well
// under 4 ms, so a 2-s cadence never stutters.
#include "app/Core/Model/CpuCores.h"
#include "app/UI/AppList/AppListDelegate.h"
#include "app/UI/AppList/AppListModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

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

// The same with a tree view on the model, painted by the list's delegate, the view's own relayout
// and repaint included.
void BM_AppListViewPass(benchmark::State& state)
{
    setCpuCoresForTesting(8);
    const QList<QList<AppUsage>> inputs = passes();
    AppListModel model(Metric::cpu);
    QTreeView view;
    view.setModel(&model);
    view.setItemDelegate(new AppListDelegate(&view));
    view.setRootIsDecorated(false);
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
BENCHMARK(BM_AppListViewPass)->Unit(benchmark::kMicrosecond);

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
