#pragma once

#include "platform/ProcessControl.h"

#include <QString>

namespace orvalis {

// Signals through a pidfd: the descriptor pins the process, and the start time read after it
// was opened proves it is still the one the user chose, so a reused pid is never signalled.
class LinuxProcessControl final : public ProcessControl {
public:
    explicit LinuxProcessControl(const QString& root = QStringLiteral("/"));
    ~LinuxProcessControl() override;
    LinuxProcessControl(const LinuxProcessControl&) = delete;
    LinuxProcessControl& operator=(const LinuxProcessControl&) = delete;

    bool signal(qint32 pid, quint64 expectedStartTime, int sig) override;
    std::unique_ptr<ProcessHandle> hold(qint32 pid, quint64 expectedStartTime, bool ownProcessOnly) override;
    bool terminateApplication(const RunningApplication& application, bool force) override;

private:
    int procFd_ = -1;
};

} // namespace orvalis
