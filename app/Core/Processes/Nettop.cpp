/*
 * Names the command that prints one CSV listing of per-process byte counters, and parses that
 * listing into a map from pid to bytes in and bytes out.
 */
#include "app/Core/Processes/Nettop.h"

namespace orvalis::Nettop {

namespace {

// Only ASCII digits pass, so a field with a sign, spaces or other characters never reaches the
// number conversion.
bool isDecimal(QStringView text)
{
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

QString programPath()
{
    return QStringLiteral("/usr/bin/nettop");
}

QStringList arguments()
{
    return {"-P", "-L", "1", "-x", "-n", "-J", "bytes_in,bytes_out"};
}

QHash<qint32, NetworkBytes> parse(QStringView output)
{
    QHash<qint32, NetworkBytes> counters;
    const auto lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line is the header, even when it looks like data.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto fields = lines[i].split(QLatin1Char(','));
        if (fields.size() < 3) continue;
        // The pid follows the last dot, so a name that itself holds dots, as in "a.b.412", still
        // yields 412.
        const qsizetype dot = fields[0].lastIndexOf(QLatin1Char('.'));
        if (dot < 0) continue;
        const QStringView pidText = fields[0].mid(dot + 1);
        bool pidOk = false;
        bool inOk = false;
        bool outOk = false;
        const qint32 pid = isDecimal(pidText) ? pidText.toInt(&pidOk) : 0;
        const quint64 in = isDecimal(fields[1]) ? fields[1].toULongLong(&inOk) : 0;
        const quint64 out = isDecimal(fields[2]) ? fields[2].toULongLong(&outOk) : 0;
        // A field that is not all digits leaves its flag false, and a number too large for its
        // type fails conversion; either way the line is dropped.
        if (!pidOk || !inOk || !outOk) continue;
        counters.insert(pid, NetworkBytes{in, out});
    }
    return counters;
}

} // namespace orvalis::Nettop
