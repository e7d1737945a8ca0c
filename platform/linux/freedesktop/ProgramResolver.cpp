/*
 * Maps program names from desktop entries to canonical executable paths under an optional root
 * prefix. resolve() builds candidates from an absolute path or from each search-path folder, takes
 * the first that is a file, and canonicalizes it. programs() runs this for the TryExec= and Exec=
 * of one entry.
 */
#include "platform/linux/freedesktop/ProgramResolver.h"

#include "platform/linux/freedesktop/DesktopExec.h"

#include <QDir>
#include <QFileInfo>

namespace orvalis {

ProgramResolver::ProgramResolver(QString root, QStringList searchPath)
    : root_(std::move(root)), searchPath_(std::move(searchPath))
{
    while (root_.endsWith(QLatin1Char('/'))) root_.chop(1);
}

QString ProgramResolver::resolve(const QString& program) const
{
    if (program.isEmpty()) return {};
    QStringList candidates;
    if (program.contains(QLatin1Char('/'))) {
        if (!QDir::isAbsolutePath(program)) return {};
        candidates.append(program);
    } else {
        for (const QString& dir : searchPath_) candidates.append(dir + QLatin1Char('/') + program);
    }
    for (const QString& candidate : std::as_const(candidates)) {
        const QFileInfo info(root_ + candidate);
        // Only the first existing candidate decides: if it leads out of the root, later folders
        // are not tried.
        if (!info.isFile()) continue;
        const QString canonical = info.canonicalFilePath();
        // A link that leaves the root names nothing inside it.
        if (!root_.isEmpty() && !canonical.startsWith(root_ + QLatin1Char('/'))) return {};
        // Root "/tmp/r" with canonical "/tmp/r/usr/bin/x" gives "/usr/bin/x".
        return canonical.mid(root_.size());
    }
    return {};
}

QStringList ProgramResolver::programs(const DesktopEntryFile& entry) const
{
    QStringList result;
    for (const QString& program : {entry.text(QStringLiteral("TryExec")),
                                   DesktopExec::program(entry.text(QStringLiteral("Exec")))}) {
        const QString resolved = resolve(program);
        if (!resolved.isEmpty() && !result.contains(resolved)) result.append(resolved);
    }
    return result;
}

} // namespace orvalis
