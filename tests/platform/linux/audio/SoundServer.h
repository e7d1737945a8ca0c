#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace orvalis::test {

// A private headless sound server with one null sink, for the length of a test. Run as root it
// drops to the unprivileged "nobody" account first (the server refuses to run as root outside
// its system mode); it listens on a socket of its own that any local client may use.
class SoundServer {
public:
    SoundServer();
    ~SoundServer();

    // Starts the server and waits until it answers; false (with `error()`) when it did not.
    bool start();
    QString address() const { return QStringLiteral("unix:") + socket_; }
    QString folder() const { return folder_; }
    QString error() const { return error_; }

    // Starts a client that plays silence for as long as the server runs.
    std::unique_ptr<QProcess> play();

private:
    QString folder_;
    QString socket_;
    QString error_;
    QProcess server_;
};

} // namespace orvalis::test
