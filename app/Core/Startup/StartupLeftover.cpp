/*
 * Decides whether a startup entry's program can be shown to be gone. Absolute paths are checked
 * directly, and bare names are looked up in the absolute $PATH directories, both through an
 * injected existence test so tests can replace the disk. leftoverCount applies the same test to a
 * whole list.
 */
#include "app/Core/Startup/StartupLeftover.h"

#include <QFileInfo>
#include <QtGlobal>

namespace orvalis {

namespace StartupLeftover {

bool existsOnDisk(const QString& absolutePath)
{
    return QFileInfo::exists(absolutePath);
}

QStringList searchPath()
{
    QStringList result;
    // An unset PATH gives an empty string, so the result is an empty list.
    const QString path = qEnvironmentVariable("PATH");
    for (const QString& dir : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A relative PATH entry depends on the working folder, so it is dropped.
        if (dir.startsWith(QLatin1Char('/'))) result.append(dir);
    }
    return result;
}

std::optional<QString> locate(const QString& program, const FileExists& exists, const QStringList& path)
{
    if (program.isEmpty()) return std::nullopt;
    if (program.startsWith(QLatin1Char('/'))) return program;
    // "bin/tool" or "../tool" depend on a working folder we do not know.
    if (program.contains(QLatin1Char('/'))) return std::nullopt;
    for (const QString& dir : path) {
        // Avoids a doubled slash: "/usr/bin/" and "/usr/bin" both give "/usr/bin/tool".
        const QString candidate = dir.endsWith(QLatin1Char('/')) ? dir + program : dir + QLatin1Char('/') + program;
        if (exists(candidate)) return candidate;
    }
    return std::nullopt;
}

bool isLeftover(const StartupItem& item, const FileExists& exists, const QStringList& path)
{
    // An entry with no program, or an empty one, cannot be shown gone.
    if (!item.program || item.program->isEmpty()) return false;
    const QString& program = *item.program;
    if (program.startsWith(QLatin1Char('/'))) return !exists(program);
    // Without a search path a bare name cannot be looked up, so it is never judged missing.
    if (program.contains(QLatin1Char('/')) || path.isEmpty()) return false;
    return !locate(program, exists, path).has_value();
}

int leftoverCount(const QList<StartupItem>& items, const FileExists& exists, const QStringList& path)
{
    int count = 0;
    for (const StartupItem& item : items) {
        if (isLeftover(item, exists, path)) ++count;
    }
    return count;
}

} // namespace StartupLeftover
} // namespace orvalis
