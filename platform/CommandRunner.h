#pragma once

#include <QString>
#include <QStringList>

namespace orvalis {

// Runs an external program by absolute path with an argument vector (never through a shell)
// and returns its standard output as text; standard error is discarded. On timeout the program
// is terminated, and killed one second later if it still runs. A program that cannot be
// started, fails or times out gives whatever output it produced (often empty text).
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual QString run(const QString& path, const QStringList& arguments, double timeoutSeconds) = 0;

    // Starts a program the user opens (a settings panel, say) and returns at once, without
    // waiting for it or limiting its time; it runs in a session of its own with no input or
    // output, and is reaped when it ends. False when it could not be started.
    virtual bool start(const QString& path, const QStringList& arguments) = 0;
};

} // namespace orvalis
