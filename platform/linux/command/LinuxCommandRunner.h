#pragma once

#include "platform/CommandRunner.h"

namespace orvalis {

// Runs programs with posix_spawn: absolute path, argument vector, no shell. The child gets
// /dev/null as standard input and error, a pipe as standard output, no other descriptor, and a
// process group of its own so a timeout reaches its descendants too.
//
// The whole run is bounded: output is read until end of file and the child's exit, or until the
// deadline; then the group gets SIGTERM, one second later SIGKILL. The child is reaped only at
// the very end, so its pid (and group id) cannot be reused by another process while a signal
// may still be sent to it.
class LinuxCommandRunner final : public CommandRunner {
public:
    QString run(const QString& path, const QStringList& arguments, double timeoutSeconds) override;
    bool start(const QString& path, const QStringList& arguments) override;

    // Time between SIGTERM and SIGKILL.
    static constexpr int killGraceMilliseconds = 1000;
};

} // namespace orvalis
