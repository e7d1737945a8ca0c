#include "platform/linux/process/LinuxProcessControl.h"

#include "Helper/Shared/Rusage/LinuxUsageReader.h"
#include "Helper/Shared/Rusage/ProcStat.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

bool LinuxProcessControl::signal(qint32 pid, quint64 expectedStartTime, int sig)
{
    // 0 and -1 would reach whole process groups; 1 is init; ourselves is never a choice.
    if (pid <= 1 || pid == ::getpid() || expectedStartTime == 0) return false;
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return false;
    // Read after the pidfd exists: if the pid still shows the expected start time now, the
    // process the pidfd pins is that very process.
    const ProcDir dir(procFd_, pid);
    char buffer[2048];
    const auto text = dir.isOpen() ? dir.read("stat", buffer) : std::nullopt;
    const auto stat = text ? parseProcStat(*text) : std::nullopt;
    bool sent = false;
    if (stat && LinuxUsageReader::ticksToNanoseconds(stat->startTime) == expectedStartTime)
        sent = ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0;
    ::close(pidfd);
    return sent;
#else
    (void)sig;
    return false;
#endif
}

bool LinuxProcessControl::terminateApplication(const RunningApplication& application, bool force)
{
    return signal(application.pid, application.startTime, force ? SIGKILL : SIGTERM);
}

ProcessControl& ProcessControl::system()
{
    static LinuxProcessControl control;
    return control;
}

} // namespace orvalis
