#pragma once

#include "platform/ProcessSource.h"

#include <memory>

namespace orvalis {

// One process held by its identity: signals reach that very process or nobody, however long
// the handle is kept.
class ProcessHandle {
public:
    virtual ~ProcessHandle() = default;
    // True when the signal was delivered; false once the process has exited.
    virtual bool signal(int sig) = 0;
    // False once the process has exited (also while it waits to be reaped).
    virtual bool isRunning() = 0;
};

// Signals processes that the user chose. Every signal is tied to the identity the process had
// when the user saw it (pid and start time), so a pid that was reused meanwhile is never hit.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    // Sends `sig` when `pid` still has `expectedStartTime` (nanoseconds since boot, as
    // ProcessSource::startTime reads it). Refuses pids ≤ 1 and this program's own pid. True
    // when the signal was delivered.
    virtual bool signal(qint32 pid, quint64 expectedStartTime, int sig) = 0;

    // Holds the process `pid` when it still has `expectedStartTime` (same unit as signal()); null
    // when it is gone, has another start time or is refused like in signal(). With
    // `ownProcessOnly` a process of another user is refused too. This default re-checks the
    // identity through signal() on every use and cannot tell owners apart; the system's control
    // keeps one pinned descriptor.
    virtual std::unique_ptr<ProcessHandle> hold(qint32 pid, quint64 expectedStartTime, bool ownProcessOnly);

    // Asks a running application to quit (SIGTERM), or forces it (SIGKILL).
    virtual bool terminateApplication(const RunningApplication& application, bool force) = 0;
};

inline std::unique_ptr<ProcessHandle> ProcessControl::hold(qint32 pid, quint64 expectedStartTime, bool)
{
    class Rechecking final : public ProcessHandle {
    public:
        Rechecking(ProcessControl& control, qint32 pid, quint64 start) : control_(control), pid_(pid), start_(start) {}
        bool signal(int sig) override { return control_.signal(pid_, start_, sig); }
        bool isRunning() override { return control_.signal(pid_, start_, 0); }

    private:
        ProcessControl& control_;
        qint32 pid_;
        quint64 start_;
    };
    if (!signal(pid, expectedStartTime, 0)) return nullptr;
    return std::make_unique<Rechecking>(*this, pid, expectedStartTime);
}

} // namespace orvalis
