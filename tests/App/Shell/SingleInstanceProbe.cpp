// A start of the app reduced to its single-instance decision, for tests that need several
// real processes: `single_instance_probe <folder> <limit ms> [arguments...]`.
// Prints "first" when it became the app, then "received <arguments>" for every later start it
// is handed, until it is killed. A later start exits 0 once handed over, 3 when unanswered.
// ORVALIS_PROBE_NOFILE=N sets the open-file limit (soft and hard) to N first;
// ORVALIS_PROBE_EXHAUST=1 makes the app take every descriptor left before it says "first";
// ORVALIS_PROBE_HANDLING_MS=N keeps it busy for N ms over every start it is handed, as opening a
// page does.
#include "app/App/Shell/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (const int files = qEnvironmentVariableIntValue("ORVALIS_PROBE_NOFILE"); files > 0) {
        const rlimit limit{rlim_t(files), rlim_t(files)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 4;
    }
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) return 2;
    orvalis::SingleInstance instance(arguments.at(1));
    switch (instance.claim(arguments.mid(3), arguments.at(2).toInt())) {
    case orvalis::SingleInstance::Role::handedOver:
        return 0;
    case orvalis::SingleInstance::Role::unanswered:
        return 3;
    case orvalis::SingleInstance::Role::first:
        break;
    }
    const int handlingMs = qEnvironmentVariableIntValue("ORVALIS_PROBE_HANDLING_MS");
    QObject::connect(&instance, &orvalis::SingleInstance::received, [handlingMs](const QStringList& received) {
        std::printf("received %s\n", qPrintable(received.join(QLatin1Char(' '))));
        std::fflush(stdout);
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < handlingMs) {}
    });
    if (qEnvironmentVariableIntValue("ORVALIS_PROBE_EXHAUST") == 1) {
        int taken = 0;
        while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) ++taken;
        if (taken == 0) return 5;
    }
    std::printf("first\n");
    std::fflush(stdout);
    return app.exec();
}
