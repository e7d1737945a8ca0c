/*
 * Turns the text of XDG autostart entries and systemd service units into StartupEntry values, and
 * supplies the helpers that decide whether they run. Those helpers produce the generated unit name
 * of an autostart entry, the unit names in a systemctl listing, and the enabled names taken from
 * *.wants folders. Both parsers read through DesktopEntryFile, the unit parser in its serviceUnit
 * dialect. fromSystemdUnit takes the set that addEnabledUnits fills, and no state is kept between
 * calls.
 */
#include "platform/linux/startup/StartupEntryFormats.h"

#include "platform/linux/freedesktop/DesktopEntryFile.h"
#include "platform/linux/freedesktop/DesktopExec.h"

namespace orvalis::StartupEntryFormats {

std::optional<StartupEntry> fromDesktopEntry(QByteArrayView text, const QString& fileName)
{
    const DesktopEntryFile file = DesktopEntryFile::parse(text);
    if (!file.hasGroup(DesktopEntryFile::mainGroup())) return std::nullopt;

    StartupEntry entry;
    entry.label = fileName;
    // Strips the 8-character suffix, so "foo.desktop" gives "foo"; a name without it stays whole.
    if (entry.label.endsWith(QLatin1String(".desktop"))) entry.label.chop(8);
    // When the program comes back empty, the entry's program keeps its default.
    if (QString program = DesktopExec::program(file); !program.isEmpty()) entry.program = std::move(program);
    const bool hidden = file.text(QStringLiteral("Hidden")) == QLatin1String("true");
    const bool disabled = file.text(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false");
    // Only the exact values "true" and "false" count; an absent key or any other value leaves the
    // entry running at load.
    entry.runsAtLoad = !hidden && !disabled;
    return entry;
}

std::optional<StartupEntry> fromSystemdUnit(QByteArrayView text, const QString& fileName,
                                            const QSet<QString>& enabledUnits)
{
    const QString service = QStringLiteral("Service");
    const DesktopEntryFile unit = DesktopEntryFile::parse(text, DesktopEntryFile::Dialect::serviceUnit);
    if (!unit.hasGroup(service)) return std::nullopt;
    QStringList execStarts;
    QString restart;
    for (const DesktopEntryFile::Line& line : unit.lines(service)) {
        if (line.key == QLatin1String("ExecStart")) {
            // An empty assignment clears the commands set before it.
            if (line.value.isEmpty()) execStarts.clear();
            else execStarts.append(line.value);
        } else if (line.key == QLatin1String("Restart")) {
            // A later Restart= line overrides an earlier one.
            restart = line.value;
        }
    }

    StartupEntry entry;
    entry.label = fileName;
    if (!execStarts.isEmpty()) {
        // Only the first command that survives the clearing is used; "-@/usr/bin/foo arg" loses
        // "-@" before being split into words.
        QStringView command = execStarts.first();
        while (!command.isEmpty() && QStringView(u"@-:+!").contains(command.front())) command = command.sliced(1);
        const QStringList words = DesktopExec::words(command, DesktopExec::Quoting::serviceUnit);
        if (!words.isEmpty()) entry.program = words.first();
    }
    // "on-failure" gives keepAlive true, while "no" or an absent Restart= gives false.
    entry.keepAlive = !restart.isEmpty() && restart != QLatin1String("no");
    // Matched on the file name exactly as given, so the caller's set must hold unit file names.
    entry.runsAtLoad = enabledUnits.contains(fileName);
    return entry;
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
    // The first field that is not a status mark is taken, so "* foo.service loaded failed" yields
    // "foo.service"; a line with only marks adds nothing.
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
