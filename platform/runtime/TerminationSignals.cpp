/*
 * Routes SIGTERM and SIGINT through a non-blocking pipe. The handler only writes a byte. A socket
 * notifier on the read end runs in the main thread's event loop, drains the pipe and quits the
 * application.
 */
#include "platform/runtime/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe calls here: the byte wakes the main thread, which quits.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void quitOnTerminationSignals()
{
    auto* app = QCoreApplication::instance();
    // A second call, or a call before the application exists, does nothing.
    if (!app || signalPipe[0] >= 0) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char bytes[16];
        // The pipe is drained completely, so bytes from repeated signals do not keep the notifier
        // firing.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace orvalis
