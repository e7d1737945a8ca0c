/*
 * Runs a dbus-daemon for one test as a session bus listening on a unix socket in a temporary
 * directory, and keeps the address it prints so a test can connect there; the destructor stops the
 * daemon. If the binary is missing, the directory or config file cannot be made, or the process
 * fails to start within five seconds, address stays empty, so callers can test for that before
 * using it.
 */
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace orvalis::test {

// A private bus for one test, so nothing reaches the desktop of whoever runs the suite. It
// activates no services, so only the fake server can answer.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !dir_.isValid()) return;
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" +
                     dir_.path().toUtf8() +
                     "</listen><policy context=\"default\"><allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
                     "<allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        process_.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!process_.waitForStarted(5000)) return;
        // --print-address=1 writes the address to standard output as one line; this waits up to
        // five seconds in 100 ms slices for that whole line, and an empty read leaves the address
        // empty.
        QDeadlineTimer deadline(5000);
        while (!process_.canReadLine() && !deadline.hasExpired()) process_.waitForReadyRead(100);
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        process_.terminate();
        // Gives the daemon three seconds to exit after the terminate request before the process
        // object is destroyed.
        process_.waitForFinished(3000);
    }
    const QString& address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString address_;
};

} // namespace orvalis::test
