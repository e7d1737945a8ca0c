#include "platform/linux/command/LinuxCommandRunner.h"

#include "Helper/Shared/Base/Numeric.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvalis {

namespace {

int64_t monotonicMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// A pipe whose reader has gone away must fail the write, not kill this program.
void ignoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool ready = false;

    // Output goes to `outputFd`, or to /dev/null when it is -1. A detached child leads a
    // session of its own instead of a process group.
    SpawnSetup(int outputFd, bool detached = false)
    {
        if (posix_spawn_file_actions_init(&actions) != 0) return;
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        ready = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
            && (outputFd >= 0 ? posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO)
                              : posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0))
                == 0
            && posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0
            // Descriptors other threads opened without O_CLOEXEC must not leak into the child.
            && posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;

        sigset_t empty;
        sigemptyset(&empty);
        // Signals this program ignores (SIGPIPE at least) would stay ignored across exec.
        sigset_t defaults;
        sigfillset(&defaults);
        sigdelset(&defaults, SIGKILL);
        sigdelset(&defaults, SIGSTOP);
        const short grouping = detached ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
        ready = ready && posix_spawnattr_setpgroup(&attributes, 0) == 0
            && posix_spawnattr_setsigmask(&attributes, &empty) == 0
            && posix_spawnattr_setsigdefault(&attributes, &defaults) == 0
            && posix_spawnattr_setflags(&attributes, short(grouping | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF))
                == 0;
    }

    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// True once the child has exited; it stays a zombie (not reaped) so its pid stays ours.
bool hasExited(pid_t pid)
{
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno != EINTR;
    return info.si_pid == pid;
}

void reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

namespace {

// The program and its arguments as the NUL-terminated vector posix_spawn takes; the bytes live
// in `storage`.
std::vector<char*> argumentVector(const QString& path, const QStringList& arguments, std::vector<QByteArray>& storage)
{
    storage.reserve(size_t(arguments.size()) + 1);
    storage.push_back(path.toLocal8Bit());
    for (const QString& argument : arguments) storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (QByteArray& bytes : storage) argv.push_back(bytes.data());
    argv.push_back(nullptr);
    return argv;
}

} // namespace

bool LinuxCommandRunner::start(const QString& path, const QStringList& arguments)
{
    if (!path.startsWith(QLatin1Char('/'))) return false;
    std::vector<QByteArray> storage;
    std::vector<char*> argv = argumentVector(path, arguments, storage);
    pid_t pid = -1;
    {
        SpawnSetup setup(-1, true);
        if (!setup.ready) return false;
        if (::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) != 0) return false;
    }
    // The program may run for as long as the user keeps it open; a thread of its own waits
    // for it so it never lingers as a zombie.
    std::thread([pid] { reap(pid); }).detach();
    return true;
}

QString LinuxCommandRunner::run(const QString& path, const QStringList& arguments, double timeoutSeconds)
{
    ignoreSigpipeOnce();
    if (!path.startsWith(QLatin1Char('/'))) return {};

    std::vector<QByteArray> argumentBytes;
    std::vector<char*> argv = argumentVector(path, arguments, argumentBytes);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    Fd reader(pipeFds[0]);
    Fd writer(pipeFds[1]);

    pid_t pid = -1;
    {
        SpawnSetup setup(writer.get());
        if (!setup.ready) return {};
        // glibc reports a failed exec as the spawn's own error, so a missing or non-executable
        // program ends here with nothing started.
        if (::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) != 0)
            return {};
    }
    writer.reset();
    ::fcntl(reader.get(), F_SETFL, ::fcntl(reader.get(), F_GETFL) | O_NONBLOCK);
    Fd pidfd(openPidfd(pid));

    // NaN and negative limits mean "no time"; absurdly large ones are capped, never undefined.
    const double limitSeconds = std::isnan(timeoutSeconds) ? 0.0 : std::clamp(timeoutSeconds, 0.0, 1e9);
    const int64_t timeoutMs = integerOr<int64_t>(limitSeconds * 1000.0, 0);
    int64_t deadline = monotonicMilliseconds() + timeoutMs;
    enum class Stage { running, terminated, killed } stage = Stage::running;
    bool endOfOutput = false;
    bool exited = false;
    QByteArray output;
    char buffer[16384];

    while (!(endOfOutput && exited) && stage != Stage::killed) {
        const int64_t now = monotonicMilliseconds();
        if (now >= deadline) {
            // The child is not reaped yet, so the group id still names its processes.
            if (stage == Stage::running) {
                ::kill(-pid, SIGTERM);
                stage = Stage::terminated;
                deadline = now + killGraceMilliseconds;
            } else {
                ::kill(-pid, SIGKILL);
                stage = Stage::killed;
            }
            continue;
        }

        pollfd fds[2];
        nfds_t count = 0;
        int readerIndex = -1;
        int pidfdIndex = -1;
        if (!endOfOutput) {
            readerIndex = int(count);
            fds[count++] = {reader.get(), POLLIN, 0};
        }
        if (!exited && pidfd.valid()) {
            pidfdIndex = int(count);
            fds[count++] = {pidfd.get(), POLLIN, 0};
        }
        // Without a pidfd the exit is checked on a short tick.
        int wait = int(std::min<int64_t>(deadline - now, pidfd.valid() ? 1000 : 20));
        const int ready = ::poll(fds, count, wait);
        if (ready < 0 && errno != EINTR) break;

        if (readerIndex >= 0 && ready > 0 && fds[readerIndex].revents != 0) {
            for (;;) {
                const ssize_t got = ::read(reader.get(), buffer, sizeof buffer);
                if (got > 0) {
                    output.append(buffer, got);
                    continue;
                }
                if (got == 0 || (errno != EINTR && errno != EAGAIN)) endOfOutput = true;
                if (got < 0 && errno == EINTR) continue;
                break;
            }
        }
        if (!exited) {
            if (pidfdIndex >= 0) exited = ready > 0 && fds[pidfdIndex].revents != 0;
            else exited = hasExited(pid);
        }
    }

    // Whatever the child wrote before it was killed is still returned. Bounded: a descendant
    // that escaped the group could keep writing.
    for (int drained = 0; drained < 64; ++drained) {
        const ssize_t got = ::read(reader.get(), buffer, sizeof buffer);
        if (got > 0) output.append(buffer, got);
        else if (got < 0 && errno == EINTR) continue;
        else break;
    }
    reader.reset();
    reap(pid);
    return QString::fromUtf8(output);
}

} // namespace orvalis
