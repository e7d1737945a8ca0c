/*
 * Turns desktop autostart entries and systemd service units into the same launch keys (Label,
 * Program, ProgramArguments, RunAtLoad, KeepAlive), and works out systemd unit names and which
 * units are enabled. Both formats are read through groupLines, which collects the key=value pairs
 * of one ini group, and commandWords splits their command lines into words. listedUnits and
 * addEnabledUnits build the set of enabled names that fromSystemdUnit consults for RunAtLoad.
 */
#include "app/Core/Startup/StartupEntryFormats.h"

#include <QList>

namespace orvalis::StartupEntryFormats {

namespace {

struct KeyValue {
    QString key;
    QString value;
};

// The key=value lines of one [group] of an ini-style file, in file order. Returns absent when
// the group does not occur. Unit files continue a line that ends in a backslash and also take
// ';' as a comment; desktop entries do neither.
std::optional<QList<KeyValue>> groupLines(QByteArrayView text, QLatin1StringView group, bool unitSyntax)
{
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    std::optional<QList<KeyValue>> result;
    bool inGroup = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString line = lines.at(index).trimmed();
        // A comment is recognized only at the start of a trimmed line, so a "#" after a value
        // stays part of that value.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || (unitSyntax && line.startsWith(QLatin1Char(';'))))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group's header ends the current group; a repeated header of the wanted
            // group reopens it and appends to the same list.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            if (inGroup && !result) result.emplace();
            continue;
        }
        // Joining happens before the group test, so continued lines outside the group are skipped
        // as one; a backslash on the file's last line is kept.
        while (unitSyntax && line.endsWith(QLatin1Char('\\')) && index + 1 < lines.size()) {
            line.chop(1);
            line += QLatin1Char(' ') + lines.at(++index).trimmed();
        }
        if (!inGroup) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without "=", or with "=" as its first character (an empty key), is ignored.
        if (equals <= 0) continue;
        result->append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return result;
}

// Desktop entry string escapes: \s \n \t \r \\.
QString unescapeDesktopValue(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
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

PropertyArray wordsAsArray(const QStringList& words)
{
    PropertyArray array;
    for (const QString& word : words) array.append(PropertyValue(word));
    return array;
}

} // namespace

// Inside double quotes a backslash takes the next character literally, inside single quotes
// nothing is escaped, and an unclosed quote runs to the end of the line. With singleQuotes, `a "b
// c" ''` gives "a", "b c" and "", since an opening quote alone marks a word.
QStringList commandWords(QStringView line, bool singleQuotes)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else if (c == QLatin1Char('\\') && quote == QLatin1Char('"') && i + 1 < line.size()) word.append(line.at(++i));
            else word.append(c);
        } else if (c == QLatin1Char('"') || (singleQuotes && c == QLatin1Char('\''))) {
            quote = c;
            inWord = true;
        } else if (singleQuotes && c == QLatin1Char('\\') && i + 1 < line.size()) {
            word.append(line.at(++i));
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord) words.append(word);
    return words;
}

std::optional<PropertyDictionary> fromDesktopEntry(QByteArrayView text, const QString& fileName)
{
    const std::optional<QList<KeyValue>> lines = groupLines(text, QLatin1StringView("Desktop Entry"), false);
    if (!lines) return std::nullopt;
    QHash<QString, QString> values;
    for (const KeyValue& line : *lines) {
        // The first of repeated keys counts, as desktop menus read them.
        if (!values.contains(line.key)) values.insert(line.key, unescapeDesktopValue(line.value));
    }

    PropertyDictionary keys;
    // The label is the file name without ".desktop"; TryExec, when set, becomes Program.
    QString label = fileName;
    if (label.endsWith(QLatin1String(".desktop"))) label.chop(8);
    keys.insert(QStringLiteral("Label"), label);
    const QString tryExec = values.value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty()) keys.insert(QStringLiteral("Program"), tryExec);
    keys.insert(QStringLiteral("ProgramArguments"), wordsAsArray(commandWords(values.value(QStringLiteral("Exec")), false)));
    const bool hidden = values.value(QStringLiteral("Hidden")) == QLatin1String("true");
    const bool disabled = values.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false");
    // The comparisons are exact, so only "true" hides the entry and only "false" disables it.
    keys.insert(QStringLiteral("RunAtLoad"), !hidden && !disabled);
    keys.insert(QStringLiteral("KeepAlive"), false);
    return keys;
}

std::optional<PropertyDictionary> fromSystemdUnit(QByteArrayView text, const QString& fileName,
                                                  const QSet<QString>& enabledUnits)
{
    const std::optional<QList<KeyValue>> lines = groupLines(text, QLatin1StringView("Service"), true);
    if (!lines) return std::nullopt;
    QStringList execStarts;
    QString restart;
    for (const KeyValue& line : *lines) {
        if (line.key == QLatin1String("ExecStart")) {
            // An empty assignment clears the commands set before it.
            if (line.value.isEmpty()) execStarts.clear();
            else execStarts.append(line.value);
        } else if (line.key == QLatin1String("Restart")) {
            restart = line.value;
        }
    }

    PropertyDictionary keys;
    keys.insert(QStringLiteral("Label"), fileName);
    if (!execStarts.isEmpty()) {
        // Only the first command left after any clearing is used, with its leading "@-:+!" prefix
        // characters stripped: "-/usr/bin/x --y" gives "/usr/bin/x" and "--y".
        QStringView command = execStarts.first();
        while (!command.isEmpty() && QStringView(u"@-:+!").contains(command.front())) command = command.sliced(1);
        keys.insert(QStringLiteral("ProgramArguments"), wordsAsArray(commandWords(command, true)));
    }
    // Any Restart value other than empty or "no", such as "on-failure", counts as kept alive.
    keys.insert(QStringLiteral("KeepAlive"), !restart.isEmpty() && restart != QLatin1String("no"));
    keys.insert(QStringLiteral("RunAtLoad"), enabledUnits.contains(fileName));
    return keys;
}

QString autostartUnitName(const QString& desktopId)
{
    // systemd's unit-name escaping: "/" becomes "-"; "-", "\", a leading "." and every byte
    // outside [A-Za-z0-9:_.] become \xNN.
    const QByteArray bytes = desktopId.toUtf8();
    QString escaped;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
                           c == '_' || (c == '.' && i > 0);
        if (c == '/') escaped.append(QLatin1Char('-'));
        else if (plain) escaped.append(QLatin1Char(char(c)));
        else escaped.append(QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0')));
    }
    return QStringLiteral("app-") + escaped + QStringLiteral("@autostart.service");
}

QSet<QString> listedUnits(const QString& output)
{
    QSet<QString> units;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Failed or missing units may carry a status mark before the name.
        for (const QString& field : fields) {
            if (field == QStringLiteral("\u25CF") || field == QLatin1String("*")) continue;
            units.insert(field);
            break;
        }
    }
    return units;
}

void addEnabledUnits(const QStringList& wantsEntries, QSet<QString>& enabled)
{
    for (const QString& name : wantsEntries) {
        enabled.insert(name);
        const qsizetype at = name.indexOf(QLatin1Char('@'));
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (at > 0 && dot > at + 1) enabled.insert(name.left(at + 1) + name.mid(dot));
    }
}

} // namespace orvalis::StartupEntryFormats
