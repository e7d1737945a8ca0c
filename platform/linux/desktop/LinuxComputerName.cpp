/*
 * Reads the computer's name from files under a root folder. The PRETTY_HOSTNAME value of
 * etc/machine-info comes first, then the trimmed kernel host name, else an empty string. Each file
 * is read through SmallFile, following links and capped at 64 KiB.
 */
#include "platform/linux/desktop/LinuxComputerName.h"

#include "Helper/Shared/Files/SmallFile.h"

#include <QFile>
#include <QList>

namespace orvalis {
namespace {

constexpr std::size_t maxFileBytes = 64 * 1024;

std::optional<QByteArray> readFile(const QString& path)
{
    const auto contents = SmallFile::readUserFile(QFile::encodeName(path).constData(), maxFileBytes, SmallFile::Links::follow);
    if (!contents) return std::nullopt;
    return QByteArray::fromStdString(*contents);
}

// One value as a shell would read it: single quotes keep everything, double quotes and bare
// words drop the backslash before an escaped character.
QByteArray unquoted(const QByteArray& value)
{
    QByteArray out;
    char quote = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Inside single quotes nothing is special, so 'a\b' keeps its backslash.
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else out.append(c);
        } else if (c == '\\' && i + 1 < value.size()) {
            // A backslash takes the next byte literally, in double quotes as well as bare. So
            // "a\"b" yields a"b, and a backslash at the very end is kept as it is.
            out.append(value[++i]);
        } else if (c == '"') {
            quote = quote == '"' ? 0 : '"';
        } else if (c == '\'' && quote == 0) {
            quote = '\'';
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

LinuxComputerName::LinuxComputerName(QString root) : root_(std::move(root))
{
    // The trailing slash lets relative names such as "etc/machine-info" be appended directly, so
    // "/srv/img" and "/srv/img/" give the same paths.
    if (!root_.endsWith(QLatin1Char('/'))) root_ += QLatin1Char('/');
}

std::optional<QString> LinuxComputerName::prettyHostName(const QByteArray& machineInfo)
{
    std::optional<QString> name;
    for (const QByteArray& rawLine : machineInfo.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("PRETTY_HOSTNAME=")) continue;
        // The last assignment wins, as it would in a shell.
        const QString value = QString::fromUtf8(unquoted(line.mid(qsizetype(sizeof "PRETTY_HOSTNAME=") - 1))).trimmed();
        // An empty later value clears an earlier one. PRETTY_HOSTNAME="Lab PC" followed by
        // PRETTY_HOSTNAME='' gives none, and the kernel name is used instead.
        name = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    }
    return name;
}

QString LinuxComputerName::localizedName() const
{
    if (const auto info = readFile(root_ + QStringLiteral("etc/machine-info"))) {
        if (auto pretty = prettyHostName(*info)) return *pretty;
    }
    if (const auto host = readFile(root_ + QStringLiteral("proc/sys/kernel/hostname")))
        return QString::fromUtf8(host->trimmed());
    return {};
}

} // namespace orvalis
