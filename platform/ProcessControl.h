#pragma once

#include "platform/ProcessSource.h"

namespace orvalis {

// Signals processes that the user chose. Every signal is tied to the identity the process had
// when the user saw it (pid and start time), so a pid that was reused meanwhile is never hit.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    // Sends `sig` when `pid` still has `expectedStartTime` (nanoseconds since boot, as
    // ProcessSource::startTime reads it). Refuses pids ≤ 1 and this program's own pid. True
    // when the signal was delivered.
    virtual bool signal(qint32 pid, quint64 expectedStartTime, int sig) = 0;

    // Asks a running application to quit (SIGTERM), or forces it (SIGKILL).
    virtual bool terminateApplication(const RunningApplication& application, bool force) = 0;

    // The control of this machine.
    static ProcessControl& system();
};

} // namespace orvalis
