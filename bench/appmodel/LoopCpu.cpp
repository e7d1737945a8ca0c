// Runs the app model's real sampling loop for a while, as the app does with or without a
// window on screen, then prints the processor time the process used. Compared from outside
// against other monitors at the same cadence by compare-cpu.sh.
//
//   bench_appmodel_loop <seconds> <watched|unwatched>
#include "app/App/Wiring/MachineParts.h"
#include "app/Model/AppModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace orvalis;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: bench_appmodel_loop <seconds> <watched|unwatched>\n", stderr);
        return 2;
    }
    bool ok = false;
    const int seconds = args[1].toInt(&ok);
    if (!ok || seconds <= 0) return 2;
    const bool watched = args[2] == QStringLiteral("watched");

    QTemporaryDir dir;
    AppModel::Environment env;
    env.historyPath = dir.filePath(QStringLiteral("history.sqlite"));
    env.windowVisible = [watched] { return watched; };
    AppModel model(machineEnvironment(std::move(env)));
    int passes = 0;
    QObject::connect(&model, &AppModel::snapshotChanged, [&passes] { ++passes; });

    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("passes %d apps %lld cpu_seconds %.3f\n", passes,
                static_cast<long long>(model.snapshot().apps.size()), cpu);
    return 0;
}
