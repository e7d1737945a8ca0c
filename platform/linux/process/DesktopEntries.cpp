#include "platform/linux/process/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace orvalis {

namespace {

// The language keys to try for Name[...], most specific first ("de_DE@euro", "de_DE", "de@euro", "de").
QStringList localeKeysFor(const QString& locale)
{
    QString value = locale;
    const qsizetype dot = value.indexOf(QLatin1Char('.'));
    QString modifier;
    if (const qsizetype at = value.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = value.mid(at);
        value = value.left(at);
    }
    if (dot >= 0 && dot < value.size()) value = value.left(dot);
    if (value.isEmpty() || value == QLatin1String("C") || value == QLatin1String("POSIX")) return {};
    const QString language = value.section(QLatin1Char('_'), 0, 0);
    QStringList keys;
    for (const QString& key : {value + modifier, value, language + modifier, language})
        if (!keys.contains(key)) keys.append(key);
    return keys;
}

// The first word of an Exec= line, unquoted, skipping an "env VAR=value" prefix.
QString programOf(const QString& exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && quoted && i + 1 < exec.size()) {
            word.append(exec.at(++i));
        } else if (c.isSpace() && !quoted) {
            if (!word.isEmpty()) words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty()) words.append(word);
    qsizetype first = 0;
    if (!words.isEmpty() && QFileInfo(words.first()).fileName() == QLatin1String("env")) {
        first = 1;
        while (first < words.size() && words.at(first).contains(QLatin1Char('='))) ++first;
    }
    return first < words.size() ? words.at(first) : QString();
}

} // namespace

DesktopEntries::DesktopEntries(QString root, QStringList dataDirs, QStringList searchPath, QString locale)
    : root_(std::move(root)), dataDirs_(std::move(dataDirs)), searchPath_(std::move(searchPath)),
      localeKeys_(localeKeysFor(locale))
{
    while (root_.endsWith(QLatin1Char('/'))) root_.chop(1);
}

DesktopEntries DesktopEntries::forCurrentUser()
{
    QStringList dirs;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    dirs.append(QDir::isAbsolutePath(dataHome) ? dataHome : QDir::homePath() + QStringLiteral("/.local/share"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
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
    QString locale = qEnvironmentVariable("LC_ALL");
    if (locale.isEmpty()) locale = qEnvironmentVariable("LC_MESSAGES");
    if (locale.isEmpty()) locale = qEnvironmentVariable("LANG");
    return DesktopEntries(QString(), dirs, path.split(QLatin1Char(':'), Qt::SkipEmptyParts), locale);
}

const DesktopEntry* DesktopEntries::byID(const QString& id)
{
    load();
    const auto found = byID_.constFind(id);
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
    return found == byExecutable_.cend() || *found < 0 ? nullptr : &entries_.at(*found);
}

QStringList DesktopEntries::idsForUnit(const QString& unit)
{
    QString name = unit;
    for (const char* suffix : {".scope", ".service"}) {
        if (name.endsWith(QLatin1String(suffix))) {
            name.chop(qsizetype(qstrlen(suffix)));
            break;
        }
    }
    // systemd escapes "-" inside names as \x2d.
    const auto unescape = [](QString text) { return text.replace(QLatin1String("\\x2d"), QLatin1String("-")); };
    if (name.startsWith(QLatin1String("snap."))) {
        const QStringList parts = name.mid(5).split(QLatin1Char('.'));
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
    if (const qsizetype dash = name.indexOf(QLatin1Char('-')); dash > 0) ids.append(unescape(name.mid(dash + 1)));
    return ids;
}

void DesktopEntries::load()
{
    if (loaded_) return;
    loaded_ = true;
    for (const QString& dir : std::as_const(dataDirs_)) {
        const QString applications = root_ + dir + QStringLiteral("/applications");
        QDirIterator it(applications, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QString id = file.mid(applications.size() + 1);
            id.chop(8); // ".desktop"
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!byID_.contains(id)) readEntry(file, id);
        }
    }
}

void DesktopEntries::readEntry(const QString& filePath, const QString& id)
{
    QFile file(filePath);
    // Entries are small; a huge file is no entry.
    if (file.size() > 256 * 1024 || !file.open(QIODevice::ReadOnly)) return;
    QHash<QString, QString> values;
    bool inMainGroup = false;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        if (!values.contains(key)) values.insert(key, line.mid(equals + 1).trimmed());
    }
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application")) return;
    if (values.value(QStringLiteral("Hidden")) == QLatin1String("true")) return;

    DesktopEntry entry;
    entry.id = id;
    entry.path = filePath.mid(root_.size());
    entry.name = values.value(QStringLiteral("Name"));
    for (const QString& key : std::as_const(localeKeys_)) {
        const QString localized = values.value(QStringLiteral("Name[") + key + QLatin1Char(']'));
        if (!localized.isEmpty()) {
            entry.name = localized;
            break;
        }
    }
    if (entry.name.isEmpty()) entry.name = id;
    for (const QString& key : {QStringLiteral("TryExec"), QStringLiteral("Exec")}) {
        const QString program = resolveProgram(programOf(values.value(key)));
        if (!program.isEmpty() && !entry.programs.contains(program)) entry.programs.append(program);
    }

    const qsizetype index = entries_.size();
    entries_.append(entry);
    byID_.insert(entry.id, index);
    byPath_.insert(entry.path, index);
    for (const QString& program : std::as_const(entry.programs)) {
        const auto claimed = byExecutable_.constFind(program);
        if (claimed == byExecutable_.cend()) byExecutable_.insert(program, index);
        else if (*claimed != index) byExecutable_[program] = -1;
    }
}

QString DesktopEntries::resolveProgram(const QString& program) const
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
        if (!info.isFile()) continue;
        const QString canonical = info.canonicalFilePath();
        // A link that leaves the root names nothing inside it.
        if (!root_.isEmpty() && !canonical.startsWith(root_ + QLatin1Char('/'))) return {};
        return canonical.mid(root_.size());
    }
    return {};
}

} // namespace orvalis
