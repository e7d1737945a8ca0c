// A start of the app reduced to its single-instance decision, for tests that need several
// real processes: `single_instance_probe <folder> <limit ms> [arguments...]`.
// Prints "first" when it became the app, then "received <arguments>" for every later start it
// is handed, until it is killed. A later start exits 0 once handed over, 3 when unanswered.
#include "app/App/Shell/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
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
    QObject::connect(&instance, &orvalis::SingleInstance::received, [](const QStringList& received) {
        std::printf("received %s\n", qPrintable(received.join(QLatin1Char(' '))));
        std::fflush(stdout);
    });
    std::printf("first\n");
    std::fflush(stdout);
    return app.exec();
}
