/*
 * Indexes desktop entry files from the XDG data folders. The constructor only records where to
 * look. The first lookup through byID, byPath or byExecutable calls load, which walks each
 * folder's applications tree once and lets readEntry parse every file, filling entries_ and three
 * hashes of indices into it. forCurrentUser gathers the folders, PATH and locale from the
 * environment. idsForUnit is a pure string function that maps a systemd unit name to candidate ids
 * for byID.
 */
#include "platform/linux/process/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>

namespace orvalis {

DesktopEntries::DesktopEntries(QString root, QStringList dataDirs, QStringList searchPath, QString locale)
    : root_(std::move(root)), dataDirs_(std::move(dataDirs)), resolver_(root_, std::move(searchPath)),
      localeKeys_(DesktopEntryFile::localeKeys(locale))
{
    while (root_.endsWith(QLatin1Char('/'))) root_.chop(1);
}

DesktopEntries DesktopEntries::forCurrentUser()
{
    QStringList dirs;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative or unset XDG_DATA_HOME falls back to ~/.local/share. It comes first, so the
    // user's own entries win over system ones.
    dirs.append(QDir::isAbsolutePath(dataHome) ? dataHome : QDir::homePath() + QStringLiteral("/.local/share"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // This is the default when XDG_DATA_DIRS is empty. Relative entries in the list are dropped.
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) dirs.append(dir);
    // Sandboxed app stores export their entries here; sessions usually list them, not always.
    for (const QString& dir : {QDir::homePath() + QStringLiteral("/.local/share/flatpak/exports/share"),
                               QStringLiteral("/var/lib/flatpak/exports/share"),
                               QStringLiteral("/var/lib/snapd/desktop")})
        if (!dirs.contains(dir)) dirs.append(dir);
    QString path = qEnvironmentVariable("PATH");
    if (path.isEmpty()) path = QStringLiteral("/usr/local/bin:/usr/bin:/bin");
    // Locale precedence is LC_ALL, then LC_MESSAGES, then LANG.
    QString locale = qEnvironmentVariable("LC_ALL");
    if (locale.isEmpty()) locale = qEnvironmentVariable("LC_MESSAGES");
    if (locale.isEmpty()) locale = qEnvironmentVariable("LANG");
    // An empty root reads the real file system.
    return DesktopEntries(QString(), dirs, path.split(QLatin1Char(':'), Qt::SkipEmptyParts), locale);
}

const DesktopEntry* DesktopEntries::byID(const QString& id)
{
    load();
    const auto found = byID_.constFind(id);
    // entries_ changes only during the one load, so the returned pointer stays valid afterwards
    // while this object lives.
    return found == byID_.cend() ? nullptr : &entries_.at(*found);
}

const DesktopEntry* DesktopEntries::byPath(const QString& path)
{
    load();
    const auto found = byPath_.constFind(path);
    return found == byPath_.cend() ? nullptr : &entries_.at(*found);
}

const DesktopEntry* DesktopEntries::byExecutable(const QString& executable)
{
    load();
    const auto found = byExecutable_.constFind(executable);
    // -1 marks a program claimed by several entries, which yields no entry.
    return found == byExecutable_.cend() || *found < 0 ? nullptr : &entries_.at(*found);
}

QStringList DesktopEntries::idsForUnit(const QString& unit)
{
    QString name = unit;
    // Only one suffix is removed: "x.service.scope" loses just ".scope".
    for (const char* suffix : {".scope", ".service"}) {
        if (name.endsWith(QLatin1String(suffix))) {
            name.chop(qsizetype(qstrlen(suffix)));
            break;
        }
    }
    // systemd escapes "-" inside names as \x2d.
    const auto unescape = [](QString text) { return text.replace(QLatin1String("\\x2d"), QLatin1String("-")); };
    if (name.startsWith(QLatin1String("snap."))) {
        // "snap.editor.editor-1234" splits into "editor" and "editor-1234". The app part is cut at
        // its last dash, giving the ids "editor_editor" and "editor".
        const QStringList parts = name.mid(5).split(QLatin1Char('.'));
        // A snap name without an app part gives no ids.
        if (parts.size() < 2) return {};
        QString app = parts.at(1);
        if (const qsizetype dash = app.lastIndexOf(QLatin1Char('-')); dash > 0) app = app.left(dash);
        return {parts.at(0) + QLatin1Char('_') + app, parts.at(0)};
    }
    if (!name.startsWith(QLatin1String("app-"))) return {};
    name = name.mid(4);
    // app[-<launcher>]-<id>[-<random>|@<random>]
    if (const qsizetype at = name.indexOf(QLatin1Char('@')); at >= 0) name = name.left(at);
    else if (const qsizetype dash = name.lastIndexOf(QLatin1Char('-')); dash > 0) name = name.left(dash);
    QStringList ids{unescape(name)};
    // The second id drops the launcher prefix, giving "org.example.Editor". The dash is looked up
    // before unescaping, so an escaped \x2d never counts as the separator.
    if (const qsizetype dash = name.indexOf(QLatin1Char('-')); dash > 0) ids.append(unescape(name.mid(dash + 1)));
    return ids;
}

void DesktopEntries::load()
{
    // loaded_ is set before reading, so a failed or empty scan is never repeated.
    if (loaded_) return;
    loaded_ = true;
    for (const QString& dir : std::as_const(dataDirs_)) {
        const QString applications = root_ + dir + QStringLiteral("/applications");
        QDirIterator it(applications, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The id is the path relative to the applications folder with subfolders joined by
            // '-': "kde/org.example.Editor.desktop" gives "kde-org.example.Editor".
            QString id = file.mid(applications.size() + 1);
            id.chop(8); // ".desktop"
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // The first folder in dataDirs_ wins. Suppose an earlier file with the same id was
            // skipped as Hidden or as not an Application. Its id is then not in byID_, so a later
            // folder's file can still be added.
            if (!byID_.contains(id)) readEntry(file, id);
        }
    }
}

void DesktopEntries::readEntry(const QString& filePath, const QString& id)
{
    const std::optional<DesktopEntryFile> file = DesktopEntryFile::read(filePath);
    if (!file) return;
    // Only Type=Application entries that are not Hidden=true are indexed.
    if (file->text(QStringLiteral("Type")) != QLatin1String("Application")) return;
    if (file->text(QStringLiteral("Hidden")) == QLatin1String("true")) return;

    DesktopEntry entry;
    entry.id = id;
    // The stored path is without the root_ prefix, as it would read on the real system.
    entry.path = filePath.mid(root_.size());
    entry.name = file->localizedText(QStringLiteral("Name"), localeKeys_);
    if (entry.name.isEmpty()) entry.name = id;
    entry.programs = resolver_.programs(*file);

    const qsizetype index = entries_.size();
    entries_.append(entry);
    byID_.insert(entry.id, index);
    byPath_.insert(entry.path, index);
    // A program claimed by one entry maps to it. A second, different entry turns it to -1 for
    // good. The same entry naming a program twice (Exec and TryExec) keeps its claim.
    for (const QString& program : std::as_const(entry.programs)) {
        const auto claimed = byExecutable_.constFind(program);
        if (claimed == byExecutable_.cend()) byExecutable_.insert(program, index);
        else if (*claimed != index) byExecutable_[program] = -1;
    }
}

} // namespace orvalis
