/*
 * Answers process queries from the table in FakeProcessSource and fakes process control against
 * it. Lookups of unknown pids go through QHash::value and return parts of a default-constructed
 * Process. startTime reports an absent process, or one with a zero start, as nullopt.
 * FakeProcessControl treats a pid as the same process only while the table lists it with the
 * expected start time, and it records signals instead of sending them.
 */
#include "platform/fake/process/FakeProcessSource.h"

#include <csignal>

namespace orvalis {

FakeProcessSource::Process& FakeProcessSource::add(qint32 pid, const QString& comm, const QString& path,
                                                   std::optional<RusageSample> usage, qint32 ppid)
{
    // Only a new pid is appended, so replacing a process keeps its place in the listing order.
    if (!processes.contains(pid)) order.append(pid);
    Process& process = processes[pid];
    // Reset first so fields set on an earlier entry, such as workingDirectory or responsiblePID,
    // do not carry over.
    process = Process{};
    process.reading.hasInfo = true;
    process.reading.ppid = ppid;
    process.reading.comm = comm;
    // Denied usage gives a start time of zero, which startTime() turns into nullopt.
    process.reading.startTime = usage ? usage->start : 0;
    process.reading.usage = usage;
    process.path = path;
    process.name = comm;
    return process;
}

void FakeProcessSource::remove(qint32 pid)
{
    processes.remove(pid);
    order.removeAll(pid);
}

ProcessReading FakeProcessSource::read(qint32 pid)
{
    return processes.value(pid).reading;
}

QString FakeProcessSource::path(qint32 pid)
{
    // Counts every lookup, including those for pids not in the table.
    ++pathLookups;
    return processes.value(pid).path;
}

QString FakeProcessSource::name(qint32 pid)
{
    return processes.value(pid).name;
}

std::optional<QString> FakeProcessSource::workingDirectory(qint32 pid)
{
    return processes.value(pid).workingDirectory;
}

std::optional<qint32> FakeProcessSource::responsiblePID(qint32 pid)
{
    return processes.value(pid).responsiblePID;
}

std::optional<quint64> FakeProcessSource::startTime(qint32 pid)
{
    const auto process = processes.constFind(pid);
    if (process == processes.cend() || process->reading.startTime == 0) return std::nullopt;
    return process->reading.startTime;
}

std::optional<double> FakeProcessSource::startSecondsSince1970(qint32 pid)
{
    const std::optional<quint64> start = startTime(pid);
    if (!start) return std::nullopt;
    // The start is divided down to whole seconds before being added, so with the default boot time
    // a start of 2'500'000'000 gives 1'700'000'002.0.
    return bootSecondsSince1970 + double(*start / 1'000'000'000u);
}

std::optional<BundleInfo> FakeProcessSource::bundleInfo(const QString& bundlePath)
{
    const auto bundle = bundles.constFind(bundlePath);
    if (bundle == bundles.cend()) return std::nullopt;
    return *bundle;
}

bool FakeProcessControl::signal(qint32 pid, quint64 expectedStartTime, int sig)
{
    // Pids of 1 and below are refused, as is any pid whose start time is missing or different; a
    // missing start is nullopt, which never equals expectedStartTime.
    if (pid <= 1 || source_.startTime(pid) != expectedStartTime) return false;
    sent.append({pid, sig});
    return true;
}

std::unique_ptr<ProcessHandle> FakeProcessControl::hold(qint32 pid, quint64 expectedStartTime, bool)
{
    class Handle final : public ProcessHandle {
    public:
        Handle(FakeProcessControl& control, qint32 pid, quint64 start) : control_(control), pid_(pid), start_(start) {}
        bool signal(int sig) override { return control_.signal(pid_, start_, sig); }
        // Becomes false once the pid is removed, or re-added with another start time.
        bool isRunning() override { return control_.source_.startTime(pid_) == start_; }

    private:
        FakeProcessControl& control_;
        qint32 pid_;
        quint64 start_;
    };
    if (pid <= 1 || source_.startTime(pid) != expectedStartTime) return nullptr;
    return std::make_unique<Handle>(*this, pid, expectedStartTime);
}

bool FakeProcessControl::terminateApplication(const RunningApplication& application, bool force)
{
    // force picks SIGKILL, otherwise SIGTERM; the same identity check applies through signal().
    return signal(application.pid, application.startTime, force ? SIGKILL : SIGTERM);
}

} // namespace orvalis
