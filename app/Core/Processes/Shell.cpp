/*
 * Forwards each call to the system CommandRunner and returns its output unchanged.
 */
#include "app/Core/Processes/Shell.h"

#include "platform/CommandRunner.h"

namespace orvalis::Shell {

QString run(const QString& path, const QStringList& arguments, double timeoutSeconds)
{
    return CommandRunner::system().run(path, arguments, timeoutSeconds);
}

} // namespace orvalis::Shell
