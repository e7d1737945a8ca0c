#include "tests/platform/linux/audio/SoundServer.h"

#include "platform/linux/audio/PulseConnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis::test {

namespace {

constexpr uid_t nobody = 65534;

void giveTo(const QString& path, uid_t owner, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    ::chmod(name.constData(), mode);
    // Failing to hand the folder over shows as a server that does not start.
    if (::geteuid() == 0 && ::chown(name.constData(), owner, owner) != 0) return;
}

} // namespace

SoundServer::SoundServer()
{
    // As root the server runs as another account, which must reach the folder: /tmp, whatever
    // private temporary folder the session may name.
    const QString base = ::geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath();
    QByteArray pattern = QFile::encodeName(base) + "/orvalis-sound.XXXXXX";
    if (::mkdtemp(pattern.data())) folder_ = QString::fromUtf8(pattern);
    socket_ = folder_ + QStringLiteral("/run/native");
}

SoundServer::~SoundServer()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(10000)) server_.kill();
        server_.waitForFinished(10000);
    }
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

bool SoundServer::start()
{
    if (folder_.isEmpty()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? nobody : ::geteuid();
    QDir(folder_).mkpath(QStringLiteral("home"));
    QDir(folder_).mkpath(QStringLiteral("run"));
    giveTo(folder_, owner, 0755);
    giveTo(folder_ + QStringLiteral("/home"), owner, 0700);
    giveTo(folder_ + QStringLiteral("/run"), owner, 0700);

    QStringList arguments = {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                             QStringLiteral("-n"), QStringLiteral("--use-pid-file=no"),
                             QStringLiteral("--system=no"), QStringLiteral("--realtime=no"),
                             QStringLiteral("--high-priority=no"), QStringLiteral("--disable-shm=yes"),
                             QStringLiteral("--log-target=stderr"),
                             QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=orvalis_test"),
                             QStringLiteral("-L"),
                             QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket_)};
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), folder_ + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_ + QStringLiteral("/run"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    if (root) {
        arguments.prepend(QStringLiteral("/usr/bin/pulseaudio"));
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                                QStringLiteral("--clear-groups"), QStringLiteral("--")} + arguments;
        server_.start(QStringLiteral("/usr/bin/setpriv"), arguments);
    } else {
        server_.start(QStringLiteral("/usr/bin/pulseaudio"), arguments);
    }
    if (!server_.waitForStarted(30000)) {
        error_ = QStringLiteral("the sound server did not start: ") + server_.errorString();
        return false;
    }
    // Ready when a client gets through; a loaded machine may take a while.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (server_.state() == QProcess::NotRunning) break;
        if (QFile::exists(socket_)) {
            PulseConnection probe(address());
            if (probe.ensureConnected()) return true;
        }
        QThread::msleep(50);
    }
    error_ = QStringLiteral("the sound server did not answer: ") + QString::fromUtf8(server_.readAll());
    return false;
}

std::unique_ptr<QProcess> SoundServer::play()
{
    auto player = std::make_unique<QProcess>();
    player->setStandardInputFile(QStringLiteral("/dev/zero"));
    player->setStandardOutputFile(QProcess::nullDevice());
    player->start(QStringLiteral("/usr/bin/pacat"),
                  {QStringLiteral("--server=") + address(), QStringLiteral("--playback"), QStringLiteral("--raw"),
                   QStringLiteral("--client-name=orvalis-test-player")});
    player->waitForStarted(30000);
    return player;
}

} // namespace orvalis::test
