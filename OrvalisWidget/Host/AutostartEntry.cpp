/*
 * Builds and keeps up the login autostart desktop entry for the widget host. contents produces a
 * fixed entry whose Exec line carries the program path, quoted by the desktop entry rules. update
 * compares that entry with the file on disk and rewrites it only when they differ, or deletes the
 * file when autostart is not wanted.
 */
#include "OrvalisWidget/Host/AutostartEntry.h"

#include "Helper/Shared/Files/RegularFile.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvalis::AutostartEntry {
namespace {

constexpr std::size_t maxEntryBytes = 64 * 1024;

// The Exec key's quoting: a path with anything beyond plain characters goes in double quotes,
// with the characters that are special inside them escaped.
QString quotedProgram(const QString& program)
{
    // An empty path never counts as plain, so it comes out as a pair of double quotes.
    bool plain = !program.isEmpty();
    for (const QChar c : program) plain = plain && (c.isLetterOrNumber() || QStringLiteral("/._-+").contains(c));
    if (plain) return program;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        // Each double quote, backquote, dollar sign and backslash gets a backslash in front; after
        // the doubling below, a dollar sign ends up behind two backslashes in the file.
        if (QStringLiteral("\"`$\\").contains(c)) quoted += QLatin1Char('\\');
        quoted += c;
    }
    // A backslash is itself escaped once more by the desktop entry's string rules.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted + QLatin1Char('"');
}

} // namespace

QString path()
{
    return Paths::configHome() + QStringLiteral("/autostart/com.tolvanero.Orvalis.Widget.desktop");
}

QByteArray contents(const QString& program)
{
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Orvalis Widgets\n"
                                   "Comment=Shows the Orvalis desktop widgets\n"
                                   "Icon=com.tolvanero.Orvalis\n"
                                   "NoDisplay=true\n"
                                   "Terminal=false\n"
                                   "X-GNOME-Autostart-enabled=true\n");
    entry += QStringLiteral("Exec=") + quotedProgram(program) + QLatin1Char('\n');
    return entry.toUtf8();
}

bool update(const QString& entryPath, const QString& program, bool wanted)
{
    const std::string name = QFile::encodeName(entryPath).toStdString();
    // Removal counts as success when the file is already absent.
    if (!wanted) return !QFileInfo::exists(entryPath) || QFile::remove(entryPath);
    const QByteArray wantedContents = contents(program);
    // An identical file is left untouched. Any read that yields nothing falls through to a
    // rewrite.
    if (const auto current = SmallFile::readUserFile(name.c_str(), maxEntryBytes); current && *current == wantedContents.toStdString())
        return true;
    // The autostart folder may not exist yet. mkpath's result is not checked; a failure shows up
    // in the write's result.
    QDir().mkpath(QFileInfo(entryPath).absolutePath());
    return RegularFile::writeAtomically(name, wantedContents.toStdString());
}

} // namespace orvalis::AutostartEntry
