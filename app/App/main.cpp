#include "app/App/Shell/OrvalisApp.h"
#include "app/App/Shell/SingleInstance.h"
#include "app/App/Wiring/MachineParts.h"
#include "app/UI/Kit/ControlStyle.h"
#include "platform/runtime/TerminationSignals.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

// Without a display Qt aborts with a long plugin message; one clear sentence is kinder.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    if (!hasDisplay()) {
        std::fputs("Orvalis needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.\n", stderr);
        return EXIT_FAILURE;
    }
    // glibc serves a block of 128 KB or more from a mapping of its own, returned when freed, but
    // raises that bound to the largest such block freed so far. Pictures of a few megabytes (a
    // card that grows with its list is drawn anew at each height) then come from the heap, where
    // what they free stays resident: the CPU page kept about 7 MB more. A fixed bound keeps them
    // mapped.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QApplication app(argc, argv);
    orvalis::ControlStyle::install(app);
    QApplication::setApplicationName(QStringLiteral("Orvalis"));
    QApplication::setOrganizationName(QStringLiteral("Orvalis"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tolvanero.Orvalis"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/com.tolvanero.Orvalis.svg")));
    // The app lives on in the tray with no window open.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's painter splits every fill taller than about a hundred rows over the global pool,
    // one thread per core, and waits for them. A page that repaints a tall part on each pass
    // (a list that grows by a row moves its card and the scroll bar) kept them all alive, each
    // with its stack and malloc arena, for fills of microseconds. One thread is plenty; the
    // app's own background work runs elsewhere (runInBackground), so a fill never waits on it.
    QThreadPool::globalInstance()->setMaxThreadCount(1);

    // The page links this start was opened with (the desktop entry passes them as arguments).
    const QStringList links = QApplication::arguments().mid(1);
    orvalis::SingleInstance instance;
    switch (instance.claim(links)) {
    case orvalis::SingleInstance::Role::first:
        break;
    case orvalis::SingleInstance::Role::handedOver:
        return EXIT_SUCCESS;
    case orvalis::SingleInstance::Role::unanswered:
        std::fprintf(stderr, "Orvalis is already running but did not answer within %d seconds; not starting a second "
                             "one.\n",
                     orvalis::SingleInstance::handOverLimitMs / 1000);
        return EXIT_FAILURE;
    }

    orvalis::registerPageLinkHandler();
    orvalis::OrvalisApp orvalis(instance);
    orvalis.start(links);
    // A terminating signal quits like the Quit command, so the teardown on quit still runs.
    orvalis::quitOnTerminationSignals();
    return app.exec();
}
