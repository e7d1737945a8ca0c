#pragma once

#include <QString>
#include <QStringList>

namespace orvalis {

// The command runner every part of the app uses for external programs: absolute path and
// argument vector (no shell, environment and working directory inherited), standard output
// decoded as UTF-8 with invalid sequences replaced, standard error discarded. It blocks the
// calling thread for at most about timeout + 1 s and may be called from any thread.
namespace Shell {

QString run(const QString& path, const QStringList& arguments, double timeoutSeconds);

} // namespace Shell
} // namespace orvalis
