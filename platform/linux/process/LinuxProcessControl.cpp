#include "platform/linux/process/LinuxProcessControl.h"

#include "Helper/Shared/Rusage/LinuxUsageReader.h"
#include "Helper/Shared/Rusage/ProcStat.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <string_view>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvalis {

LinuxProcessControl::LinuxProcessControl(const QString& root)
{
    QString path = root;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    procFd_ = ::open((path + QStringLiteral("proc")).toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

LinuxProcessControl::~LinuxProcessControl()
{
    if (procFd_ >= 0) ::close(procFd_);
}

namespace {

// A pidfd: it names one process for as long as it is open, even after the pid is reused.
class PidfdHandle final : public ProcessHandle {
public:
    explicit PidfdHandle(int pidfd) : pidfd_(pidfd) {}
    ~PidfdHandle() override { ::close(pidfd_); }
    PidfdHandle(const PidfdHandle&) = delete;
    PidfdHandle& operator=(const PidfdHandle&) = delete;

    bool signal(int sig) override
    {
#if defined(SYS_pidfd_send_signal)
        return ::syscall(SYS_pidfd_send_signal, pidfd_, sig, nullptr, 0) == 0;
#else
        (void)sig;
        return false;
#endif
    }
    // A pidfd turns readable when its process exits.
    bool isRunning() override
    {
        pollfd entry{pidfd_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 0);
        return ready == 0;
    }

private:
    int pidfd_;
};

// The real user id from a status file (the first number of its "Uid:" line).
std::optional<uid_t> realUser(std::string_view status)
{
    const auto at = status.find("\nUid:");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = status.substr(at + 5);
    while (!rest.empty() && (rest.front() == '\t' || rest.front() == ' ')) rest.remove_prefix(1);
    uid_t user = 0;
    if (std::from_chars(rest.data(), rest.data() + rest.size(), user).ec != std::errc()) return std::nullopt;
    return user;
}

} // namespace

bool LinuxProcessControl::signal(qint32 pid, quint64 expectedStartTime, int sig)
{
    const std::unique_ptr<ProcessHandle> process = hold(pid, expectedStartTime, false);
    return process && process->signal(sig);
}

std::unique_ptr<ProcessHandle> LinuxProcessControl::hold(qint32 pid, quint64 expectedStartTime, bool ownProcessOnly)
{
    // 0 and -1 would reach whole process groups; 1 is init; ourselves is never a choice.
    if (pid <= 1 || pid == ::getpid() || expectedStartTime == 0) return nullptr;
#if defined(SYS_pidfd_open)
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return nullptr;
    auto process = std::make_unique<PidfdHandle>(pidfd);
    // Read after the pidfd exists: if the pid still shows the expected start time now, the
    // process the pidfd pins is that very process.
    const ProcDir dir(procFd_, pid);
    char buffer[2048];
    const auto text = dir.isOpen() ? dir.read("stat", buffer) : std::nullopt;
    const auto stat = text ? parseProcStat(*text) : std::nullopt;
    if (!stat || LinuxUsageReader::ticksToNanoseconds(stat->startTime) != expectedStartTime) return nullptr;
    if (ownProcessOnly) {
        char status[4096];
        const auto statusText = dir.read("status", status);
        if (!statusText || realUser(*statusText) != ::getuid()) return nullptr;
    }
    return process;
#else
    return nullptr;
#endif
}

bool LinuxProcessControl::terminateApplication(const RunningApplication& application, bool force)
{
    return signal(application.pid, application.startTime, force ? SIGKILL : SIGTERM);
}

} // namespace orvalis
