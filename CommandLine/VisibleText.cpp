#include "CommandLine/VisibleText.h"

#include <QList>

namespace orvalis::VisibleText {
namespace {

bool reorders(char32_t c)
{
    return c == 0x061C || c == 0x2028 || c == 0x2029 || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool steers(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

} // namespace

QString of(const QString& text, bool keepLines)
{
    QString shown;
    shown.reserve(text.size());
    const QList<uint> codePoints = text.toUcs4();
    for (const char32_t c : codePoints) {
        // A line feed is kept only with keepLines; otherwise it falls to the next branch and
        // becomes "\x0a".
        if (c == u'\n' && keepLines) {
            shown += u'\n';
        } else if (c < 0x100 && steers(c)) {
            // Two lowercase hex digits, zero padded: the escape character becomes "\x1b".
            shown += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        } else if (reorders(c)) {
            shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            // Everything else is copied as one code point, so a character outside the first plane
            // stays whole.
            shown += QString::fromUcs4(&c, 1);
        }
    }
    return shown;
}

QByteArray json(const QByteArray& compactJson)
{
    // The writer leaves these characters as raw UTF-8, and they can occur only inside strings.
    const QString text = QString::fromUtf8(compactJson);
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (reorders(c.unicode())) escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else escaped += c;
    }
    return escaped.toUtf8();
}

} // namespace orvalis::VisibleText
