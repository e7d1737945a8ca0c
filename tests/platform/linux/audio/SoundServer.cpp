/*
 * Runs a throwaway sound server for the audio tests: PulseAudio, or PipeWire with WirePlumber and
 * pipewire-pulse, inside a private temporary folder, with a null sink named orvalis_test and a
 * native protocol socket. The constructor makes the folder and picks the socket path. start
 * creates the home and run folders, launches the processes and waits until a client finds the test
 * sink as default; stop ends them in reverse order so they can be started again. freeze pauses or
 * resumes every running process, play starts a pacat client stream, and waitUntilRemembered polls
 * WirePlumber's stream memory.
 */
#include "tests/platform/linux/audio/SoundServer.h"

#include "platform/linux/audio/PulseConnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <csignal>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis::test {

namespace {

// Account that owns the folders and runs the server processes when the tests run as root.
constexpr uid_t nobody = 65534;

// Applies the mode in all cases, but changes the owner only when running as root, so that the
// server started under the nobody account can use the path.
void giveTo(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    ::chmod(name.constData(), mode);
    // Failing to hand the folder over shows as a server that does not start.
    if (::geteuid() == 0 && ::chown(name.constData(), nobody, nobody) != 0) return;
}

// Writes a configuration file the server's account may read.
void writeFile(const QString& path, const QByteArray& text)
{
    // Opening for writing truncates an existing file; if the open fails, nothing is written and no
    // error is reported.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
}

// Polls every 50 ms, then makes one last check after the deadline, so a condition that turns true
// at the very end still counts; with 0 ms it checks exactly once.
bool waitFor(const std::function<bool()>& ready, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (ready()) return true;
        QThread::msleep(50);
    }
    return ready();
}

} // namespace

SoundServer::SoundServer(Kind kind) : kind_(kind)
{
    // As root the server runs as another account, which must reach the folder: /tmp, whatever
    // private temporary folder the session may name.
    const QString base = ::geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath();
    QByteArray pattern = QFile::encodeName(base) + "/orvalis-sound.XXXXXX";
    // mkdtemp fills in the XXXXXX in place; on failure folder_ stays empty and start reports that
    // there is no temporary folder.
    if (::mkdtemp(pattern.data())) folder_ = QString::fromUtf8(pattern);
    // pipewire-pulse creates its socket at run/pulse/native under XDG_RUNTIME_DIR, while
    // PulseAudio is told to use run/native by the socket argument in startPulseAudio.
    socket_ = folder_ +
              (kind_ == Kind::pipeWire ? QStringLiteral("/run/pulse/native") : QStringLiteral("/run/native"));
}

SoundServer::~SoundServer()
{
    // A process left stopped by freeze would not act on terminate until it was continued, so
    // resuming first spares stop its 10 s wait and the kill.
    freeze(false);
    stop();
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

void SoundServer::stop()
{
    // The last started goes first: the protocol server and the session manager before PipeWire.
    for (auto process = processes_.rbegin(); process != processes_.rend(); ++process) {
        // Runs in reverse order; a process that already exited is skipped, and a process that
        // ignores terminate for 10 s is killed.
        if ((*process)->state() == QProcess::NotRunning) continue;
        (*process)->terminate();
        if (!(*process)->waitForFinished(10000)) (*process)->kill();
        (*process)->waitForFinished(10000);
    }
    // Emptying the list lets a later start launch a fresh set, as the server restart test needs.
    processes_.clear();
}

void SoundServer::freeze(bool frozen)
{
    // SIGSTOP leaves the socket open but unanswered, which lets a test see how clients behave when
    // the server hangs.
    for (const auto& process : processes_)
        if (process->state() != QProcess::NotRunning)
            ::kill(pid_t(process->processId()), frozen ? SIGSTOP : SIGCONT);
}

bool SoundServer::launch(const QString& program, const QStringList& arguments)
{
    // The environment starts empty rather than inherited, so HOME and the XDG folders all lie
    // under folder_ and no config or state from the machine leaks in.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), folder_ + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_ + QStringLiteral("/home/.config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder_ + QStringLiteral("/home/.local/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_ + QStringLiteral("/run"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    // Merged channels let the readAll calls in start and startPipeWire collect the server's log
    // output into error_.
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0) {
        // As root, setpriv runs the program as nobody with no supplementary groups.
        process->start(QStringLiteral("/usr/bin/setpriv"),
                       QStringList{QStringLiteral("--reuid=%1").arg(nobody),
                                   QStringLiteral("--regid=%1").arg(nobody), QStringLiteral("--clear-groups"),
                                   QStringLiteral("--"), program} +
                           arguments);
    } else {
        process->start(program, arguments);
    }
    const bool started = process->waitForStarted(30000);
    if (!started) error_ = program + QStringLiteral(" did not start: ") + process->errorString();
    // The process is kept even if it failed to start, so stop still cleans it up.
    processes_.push_back(std::move(process));
    return started;
}

bool SoundServer::start()
{
    if (folder_.isEmpty()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    for (const char* path : {"home", "home/.config", "home/.local", "home/.local/state", "run"})
        QDir(folder_).mkpath(QString::fromLatin1(path));
    // The top folder is 0755 so the nobody account can pass through it, while the subfolders it
    // owns are 0700.
    giveTo(folder_, 0755);
    for (const char* path : {"home", "home/.config", "home/.local", "home/.local/state", "run"})
        giveTo(folder_ + QLatin1Char('/') + QLatin1String(path), 0700);

    if (!(kind_ == Kind::pipeWire ? startPipeWire() : startPulseAudio())) return false;
    // Ready when a client gets through and finds the sink as default; a loaded machine may take
    // a while.
    const bool ready = waitFor(
        [this] {
            // A process that exited ends the wait early; the running check below turns this into a
            // failure that includes the logs.
            for (const auto& process : processes_)
                if (process->state() == QProcess::NotRunning) return true;
            if (!QFile::exists(socket_)) return false;
            PulseConnection probe(address());
            return probe.defaultSinkName() == QStringLiteral("orvalis_test");
        },
        60000);
    bool running = ready;
    for (const auto& process : processes_)
        running = running && process->state() != QProcess::NotRunning;
    if (running) return true;
    error_ = QStringLiteral("the sound server did not answer:");
    for (const auto& process : processes_)
        error_ += QLatin1Char('\n') + QString::fromUtf8(process->readAll());
    return false;
}

bool SoundServer::startPulseAudio()
{
    // A desktop install's default script loads the restore modules: a stream's volume is
    // remembered per app and handed to its next stream.
    return launch(QStringLiteral("/usr/bin/pulseaudio"),
                  {QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("-n"),
                   QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--system=no"),
                   QStringLiteral("--realtime=no"),
                   QStringLiteral("--high-priority=no"),
                   QStringLiteral("--disable-shm=yes"),
                   QStringLiteral("--log-target=stderr"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-device-restore"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-stream-restore"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-card-restore"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-null-sink sink_name=orvalis_test"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-default-device-restore"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket_)});
}

// Writes config drop-ins under the private XDG_CONFIG_HOME, starts pipewire, and starts
// WirePlumber and pipewire-pulse only once the core socket exists, since both of them connect to
// it.
bool SoundServer::startPipeWire()
{
    // The installed configuration with a null sink, and without the device monitors and the
    // portal that want a D-Bus session; the session manager's stream memory stays as installed.
    const QString config = folder_ + QStringLiteral("/home/.config");
    for (const char* path :
         {"pipewire/pipewire.conf.d", "wireplumber/main.lua.d", "wireplumber/bluetooth.lua.d"})
        QDir(config).mkpath(QString::fromLatin1(path));
    writeFile(config + QStringLiteral("/pipewire/pipewire.conf.d/orvalis-test.conf"),
              "context.objects = [\n"
              "  { factory = adapter\n"
              "    args = { factory.name = support.null-audio-sink node.name = orvalis_test\n"
              "             media.class = Audio/Sink audio.position = [ FL FR ] object.linger = true } }\n"
              "]\n");
    writeFile(config + QStringLiteral("/wireplumber/main.lua.d/60-orvalis-test.lua"),
              "alsa_monitor.enabled = false\n"
              "v4l2_monitor.enabled = false\n"
              "libcamera_monitor.enabled = false\n"
              "default_access.properties[\"enable-flatpak-portal\"] = false\n");
    writeFile(config + QStringLiteral("/wireplumber/bluetooth.lua.d/60-orvalis-test.lua"),
              "bluez_monitor.enabled = false\n");
    // 0755 so the server account can read the drop-ins when the tests run as root.
    for (const char* path : {"pipewire", "pipewire/pipewire.conf.d", "wireplumber", "wireplumber/main.lua.d",
                             "wireplumber/bluetooth.lua.d"})
        giveTo(config + QLatin1Char('/') + QLatin1String(path), 0755);

    if (!launch(QStringLiteral("/usr/bin/pipewire"), {})) return false;
    const QString core = folder_ + QStringLiteral("/run/pipewire-0");
    // The wait also ends if pipewire exits; the socket is checked again afterwards, so an exit
    // counts as failure.
    if (!waitFor([&] { return QFile::exists(core) || processes_.back()->state() == QProcess::NotRunning; },
                 60000) ||
        !QFile::exists(core)) {
        error_ = QStringLiteral("PipeWire did not start: ") + QString::fromUtf8(processes_.back()->readAll());
        return false;
    }
    return launch(QStringLiteral("/usr/bin/wireplumber"), {}) &&
           launch(QStringLiteral("/usr/bin/pipewire-pulse"), {});
}

bool SoundServer::waitUntilRemembered(const QString& app, double level)
{
    // For PulseAudio nothing is checked and the call returns true at once.
    if (kind_ == Kind::pulseAudio) return true;
    // The file is reopened on every poll because WirePlumber rewrites it; only the first line with
    // the app's key is used. For example, with level 0.3, a line ending in channelVolumes=0.3;0.3
    // gives a first value of 0.3, which falls within 0.01 and matches.
    QFile state(folder_ + QStringLiteral("/home/.local/state/wireplumber/restore-stream"));
    const QByteArray key = "Output/Audio:application.name:" + app.toUtf8() + ":channelVolumes=";
    return waitFor(
        [&] {
            if (!state.open(QIODevice::ReadOnly)) return false;
            const QList<QByteArray> lines = state.readAll().split('\n');
            state.close();
            for (const QByteArray& line : lines) {
                if (!line.startsWith(key)) continue;
                const QList<QByteArray> volumes = line.mid(key.size()).split(';');
                return !volumes.isEmpty() && std::abs(volumes[0].toDouble() - level) < 0.01;
            }
            return false;
        },
        60000);
}

std::unique_ptr<QProcess> SoundServer::play(const QString& name)
{
    auto player = std::make_unique<QProcess>();
    // Reading /dev/zero feeds endless silence, so the stream keeps running until the process is
    // killed.
    player->setStandardInputFile(QStringLiteral("/dev/zero"));
    player->setStandardOutputFile(QProcess::nullDevice());
    player->start(QStringLiteral("/usr/bin/pacat"),
                  {QStringLiteral("--server=") + address(), QStringLiteral("--playback"),
                   QStringLiteral("--raw"), QStringLiteral("--client-name=") + name});
    // The result is not checked; callers learn whether the player started by waiting for its
    // stream to appear.
    player->waitForStarted(30000);
    return player;
}

} // namespace orvalis::test
