#include "platform/linux/desktop/LinkHandlerEntry.h"

#include "Helper/Shared/Files/RegularFile.h"
#include "platform/linux/freedesktop/DesktopEntryFile.h"
#include "platform/linux/freedesktop/DesktopExec.h"
#include "platform/linux/freedesktop/ProgramResolver.h"
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace orvalis {
namespace {

// xdg-mime is a shell script that may ask the desktop's own tools; it answers in well under a
// second, and a hung one must not keep the app's start waiting.
constexpr int xdgMimeLimitMs = 5000;

std::optional<QString> runXdgMime(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("xdg-mime"), arguments, QIODevice::ReadOnly);
    if (!process.waitForFinished(xdgMimeLimitMs)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QStringList applicationFolders(const LinkHandlerEntry::Desktop& desktop)
{
    QStringList folders{desktop.dataHome + QStringLiteral("/applications")};
    for (const QString& dir : desktop.dataDirs)
        folders.append(dir + QStringLiteral("/applications"));
    return folders;
}

} // namespace

LinkHandlerEntry::Desktop LinkHandlerEntry::currentDesktop()
{
    Desktop desktop;
    desktop.dataHome = Paths::applicationSupport();
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) desktop.dataDirs.append(dir);
    }
    desktop.searchPath = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    desktop.queryDefault = [] {
        return runXdgMime({QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(mimeType)})
            .value_or(QString());
    };
    desktop.setDefault = [](const QString& id) {
        return runXdgMime({QStringLiteral("default"), id, QString::fromLatin1(mimeType)}).has_value();
    };
    return desktop;
}

LinkHandlerEntry::Outcome LinkHandlerEntry::ensure(const QString& program, const Desktop& desktop)
{
    const QStringList folders = applicationFolders(desktop);
    const QString own = QString::fromLatin1(localId);
    const QString ownPath = folders.first() + QLatin1Char('/') + own;
    const auto writeOwnEntry = [&] {
        const QByteArray text = entryText(program);
        if (text.isEmpty() || !QDir().mkpath(folders.first())) return false;
        // An entry an older version wrote is brought up to date; an unchanged one is left be.
        if (DesktopEntryFile::readBytes(ownPath) == text) return true;
        return RegularFile::writeAtomically(QFile::encodeName(ownPath).toStdString(), text.toStdString());
    };

    const QString current = desktop.queryDefault ? desktop.queryDefault() : QString();
    if (!current.isEmpty() && programOf(current, folders, desktop.searchPath) == program) {
        if (current == own && !writeOwnEntry()) return Outcome::failed;
        return Outcome::alreadyHandled;
    }

    // A package's entry that starts this binary is the one to use: it also shows in menus.
    const QString installed = QString::fromLatin1(installedId);
    if (programOf(installed, folders, desktop.searchPath) == program) {
        return desktop.setDefault && desktop.setDefault(installed) ? Outcome::pointedAtInstalled
                                                                   : Outcome::failed;
    }

    if (!writeOwnEntry()) return Outcome::failed;
    return desktop.setDefault && desktop.setDefault(own) ? Outcome::wroteOwnEntry : Outcome::failed;
}

QByteArray LinkHandlerEntry::entryText(const QString& program)
{
    const auto quoted = quotedForExec(program);
    if (!quoted) return {};
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Orvalis\n"
                                  "Comment=Opens Orvalis page links in the running app\n"
                                  "Icon=com.tolvanero.Orvalis\n"
                                  "NoDisplay=true\n"
                                  "Terminal=false\n"
                                  "MimeType=%1;\n"
                                  "Exec=%2 %u\n")
                       .arg(QString::fromLatin1(mimeType), *quoted);
    return text.toUtf8();
}

std::optional<QString> LinkHandlerEntry::quotedForExec(const QString& path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) return std::nullopt;
    // A plain path is written as it is: the generic xdg-open takes the Exec line's first word
    // without unquoting it.
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`%");
    if (std::none_of(path.cbegin(), path.cend(), [](QChar c) { return reserved.contains(c); })) return path;
    QString word = QStringLiteral("\"");
    for (const QChar c : path) {
        // Inside double quotes these four take a backslash; "%" is a field code unless doubled.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            word += QLatin1Char('\\');
        if (c == QLatin1Char('%')) word += QLatin1Char('%');
        word += c;
    }
    word += QLatin1Char('"');
    // The value is a string first: each backslash is written twice there.
    word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return word;
}

QString LinkHandlerEntry::programOf(const QString& id, const QStringList& folders,
                                    const QStringList& searchPath)
{
    // Desktop ids name files directly in an applications folder; a sub-folder would show as '-'.
    if (id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(".desktop"))) return {};
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + id;
        if (!QFileInfo::exists(path)) continue;
        const auto entry = DesktopEntryFile::read(path);
        if (!entry) return {};
        const QString exec = DesktopExec::program(entry->text(QStringLiteral("Exec")));
        if (exec.isEmpty()) return {};
        return ProgramResolver(QString(), searchPath).resolve(exec);
    }
    return {};
}

} // namespace orvalis
