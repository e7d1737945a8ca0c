/*
 * Writes, reads and removes a freedesktop autostart entry for the app. Turning it on writes the
 * whole entry through QSaveFile into the autostart folder, creating the folder if needed. Turning
 * it off deletes the file. A present entry counts as on unless one of its lines turns it off.
 */
#include "platform/linux/loginitem/XdgAutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvalis {
namespace {

// Exec keys take arguments either bare or in double quotes with ", `, $ and \ escaped; "%"
// introduces field codes, so a literal one is doubled.
QString execArgument(const QString& argument)
{
    // Any of these characters forces quoting: "/opt/My App/run" becomes "\"/opt/My App/run\"",
    // while "/usr/bin/run" stays bare.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    QString escaped = argument;
    // Percent signs are doubled before quoting, so "50%" becomes "50%%".
    escaped.replace(u'%', QStringLiteral("%%"));
    if (std::none_of(escaped.begin(), escaped.end(), [](QChar c) { return reserved.contains(c); })) return escaped;
    QString quoted;
    for (QChar c : escaped) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// Desktop entries are line-based: a line break in a value would start a new key.
QString singleLine(QString text)
{
    return text.replace(u'\n', u' ').replace(u'\r', u' ');
}

// Keys that make a session skip an entry that is present.
bool turnedOff(const QByteArray& entry)
{
    // Lines are compared whole after trimming, so only these two exact spellings count.
    for (const QByteArray& line : entry.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed == "Hidden=true" || trimmed == "X-GNOME-Autostart-enabled=false") return true;
    }
    return false;
}

} // namespace

XdgAutostartEntry::XdgAutostartEntry(QString autostartFolder, QString desktopId, QString executable)
    : folder_(std::move(autostartFolder)), desktopId_(std::move(desktopId)), executable_(std::move(executable))
{
}

QString XdgAutostartEntry::entryPath() const
{
    return folder_ + u'/' + desktopId_ + QStringLiteral(".desktop");
}

QByteArray XdgAutostartEntry::contents() const
{
    // A single arg() call fills %1 and %2 in one pass, so a percent sign inside the executable is
    // not substituted again.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Orvalis\n"
                                        "Exec=%1\n"
                                        "Icon=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(singleLine(execArgument(executable_)), singleLine(desktopId_));
    return text.toUtf8();
}

bool XdgAutostartEntry::isEnabled()
{
    QFile file(entryPath());
    // QFileInfo follows links, so a link to an entry counts, while a directory or a missing file
    // means off.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    return !turnedOff(file.read(64 * 1024));
}

std::optional<QString> XdgAutostartEntry::setEnabled(bool enabled)
{
    if (!enabled) {
        QFile file(entryPath());
        // A dangling link fails exists() but is still removed; when no entry is there at all,
        // turning it off succeeds at once.
        if (!QFileInfo::exists(entryPath()) && !QFileInfo(entryPath()).isSymLink()) return std::nullopt;
        if (file.remove()) return std::nullopt;
        return file.errorString();
    }
    if (!QDir().mkpath(folder_)) return QStringLiteral("Could not create %1").arg(folder_);
    QSaveFile file(entryPath());
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any old entry untouched.
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    file.write(contents());
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

} // namespace orvalis
