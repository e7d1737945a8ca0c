#pragma once

#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace orvalis::test {

// A private headless sound server with one null sink and the stream memory a desktop install
// loads, for the length of a test: PulseAudio itself, or PipeWire with its session manager and
// its PulseAudio-protocol server. Run as root it drops to the unprivileged "nobody" account
// first (PulseAudio refuses to run as root outside its system mode); it needs no D-Bus and
// listens on a socket of its own that any local client may use.
class SoundServer {
public:
    enum class Kind { pulseAudio, pipeWire };

    explicit SoundServer(Kind kind);
    ~SoundServer();

    // Starts the server and waits until it answers; false (with `error()`) when it did not.
    // A server started again after stop() finds what it remembered.
    bool start();
    // Ends the server as a session ends it, what it remembers kept.
    void stop();
    // Stops (SIGSTOP) or resumes the server's processes, which keep their sockets open.
    void freeze(bool frozen);
    // Waits until the stream memory on disk has `level` (linear) for the app named `app`, as
    // PipeWire's session manager saves it a while after a change; PulseAudio saves as it ends.
    bool waitUntilRemembered(const QString& app, double level);

    QString address() const { return QStringLiteral("unix:") + socket_; }
    QString folder() const { return folder_; }
    QString error() const { return error_; }
    Kind kind() const { return kind_; }

    // Starts a client that plays silence for as long as the server runs, named `name`.
    std::unique_ptr<QProcess> play(const QString& name = QStringLiteral("orvalis-test-player"));

private:
    bool launch(const QString& program, const QStringList& arguments);
    bool startPulseAudio();
    bool startPipeWire();

    Kind kind_;
    QString folder_;
    QString socket_;
    QString error_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace orvalis::test
