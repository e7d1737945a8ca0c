/*
 * Reads files in the desktop-entry key-file format into groups of key=value lines and answers
 * lookups on them. read() fetches bounded bytes through SmallFile and hands them to parse(), which
 * stores values raw. value(), and text() and localizedText() through it, resolve escapes only when
 * a key is asked for. localeKeys() builds the suffix list that localizedText() tries in order.
 */
#include "platform/linux/freedesktop/DesktopEntryFile.h"

#include "Helper/Shared/Files/SmallFile.h"

#include <QFile>

namespace orvalis {

std::optional<QByteArray> DesktopEntryFile::readBytes(const QString& path, qsizetype limit)
{
    // A negative limit would wrap to a huge size_t below, so it is refused here.
    if (limit < 0) return std::nullopt;
    // Entries are often links (exported apps, autostart copies): follow them, but open only a
    // regular file, never wait on a FIFO or device, and refuse one over the limit.
    const std::optional<std::string> bytes = SmallFile::readUserFile(QFile::encodeName(path).constData(),
                                                                      std::size_t(limit), SmallFile::Links::follow);
    if (!bytes) return std::nullopt;
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

std::optional<DesktopEntryFile> DesktopEntryFile::read(const QString& path, qsizetype limit, Dialect dialect)
{
    const std::optional<QByteArray> bytes = readBytes(path, limit);
    if (!bytes) return std::nullopt;
    return parse(*bytes, dialect);
}

DesktopEntryFile DesktopEntryFile::parse(QByteArrayView text, Dialect dialect)
{
    const bool unitSyntax = dialect == Dialect::serviceUnit;
    // Splitting on '\n' alone leaves the '\r' of CRLF lines, which trimmed() then removes.
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    DesktopEntryFile file;
    QList<Line>* group = nullptr;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString line = lines.at(index).trimmed();
        // ';' starts a comment only in the unit dialect; a desktop entry reads such a line like
        // any other.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || (unitSyntax && line.startsWith(QLatin1Char(';'))))
            continue;
        // The header reaches the group's list through the hash's operator[], which creates it on
        // first sight. Lines of a repeated group therefore join one list, and a group with no
        // lines still makes hasGroup() true.
        if (line.startsWith(QLatin1Char('['))) {
            // A broken header opens no group: its lines belong to nothing.
            group = line.endsWith(QLatin1Char(']')) ? &file.groups_[line.mid(1, line.size() - 2)] : nullptr;
            continue;
        }
        // Continuations are joined before the group check, so continued lines are consumed even
        // outside a group. "ExecStart=/bin/x\" followed by "--y" becomes "ExecStart=/bin/x --y"; a
        // backslash on the last line stays.
        while (unitSyntax && line.endsWith(QLatin1Char('\\')) && index + 1 < lines.size()) {
            line.chop(1);
            line += QLatin1Char(' ') + lines.at(++index).trimmed();
        }
        if (!group) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines with no '=' (-1) and lines whose key would be empty (0).
        if (equals <= 0) continue;
        group->append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return file;
}

QString DesktopEntryFile::mainGroup()
{
    return QStringLiteral("Desktop Entry");
}

std::optional<QString> DesktopEntryFile::value(const QString& key, const QString& group) const
{
    const auto found = groups_.constFind(group);
    if (found == groups_.cend()) return std::nullopt;
    // The first of repeated keys counts, as desktop menus read them.
    for (const Line& line : *found)
        if (line.key == key) return unescape(line.value);
    return std::nullopt;
}

QString DesktopEntryFile::text(const QString& key, const QString& group) const
{
    return value(key, group).value_or(QString());
}

QString DesktopEntryFile::localizedText(const QString& key, const QStringList& localeKeys, const QString& group) const
{
    for (const QString& locale : localeKeys) {
        // With the keys of localeKeys("de_DE") this tries Name[de_DE], then Name[de], then Name.
        // An empty localized value is passed over like a missing one.
        const QString localized = text(key + QLatin1Char('[') + locale + QLatin1Char(']'), group);
        if (!localized.isEmpty()) return localized;
    }
    return text(key, group);
}

QStringList DesktopEntryFile::localeKeys(const QString& locale)
{
    QString value = locale;
    QString modifier;
    // The modifier keeps its '@' so it can be appended as is: "sr_RS.UTF-8@latin" splits into
    // "sr_RS.UTF-8" and "@latin", and the dot cut below leaves "sr_RS".
    if (const qsizetype at = value.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = value.mid(at);
        value = value.left(at);
    }
    if (const qsizetype dot = value.indexOf(QLatin1Char('.')); dot >= 0) value = value.left(dot);
    if (value.isEmpty() || value == QLatin1String("C") || value == QLatin1String("POSIX")) return {};
    const QString language = value.section(QLatin1Char('_'), 0, 0);
    QStringList keys;
    // Candidates repeat when there is no country or modifier: "fr" yields fr four times and is
    // kept once.
    for (const QString& key : {value + modifier, value, language + modifier, language})
        if (!keys.contains(key)) keys.append(key);
    return keys;
}

QString DesktopEntryFile::unescape(QStringView value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end is kept as written.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's': result.append(QLatin1Char(' ')); break;
        case 'n': result.append(QLatin1Char('\n')); break;
        case 't': result.append(QLatin1Char('\t')); break;
        case 'r': result.append(QLatin1Char('\r')); break;
        case '\\': result.append(QLatin1Char('\\')); break;
        // An unknown escape keeps both the backslash and its character, so "\x" stays "\x".
        default: result.append(c).append(value.at(i)); break;
        }
    }
    return result;
}

} // namespace orvalis
