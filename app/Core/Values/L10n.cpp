#include "app/Core/Values/L10n.h"

#include "Helper/Shared/Base/Numeric.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

namespace orvalis::L10n {

namespace {

// Translations installed for the user's language live in this one context.
constexpr const char* translationContext = "Orvalis";

// A parsed conversion: "%[n$][flags][width][.precision][length]letter".
struct Conversion {
    int position = 0;       // 1-based explicit argument, 0 for the next one
    bool leftAlign = false;
    bool zeroPad = false;
    bool plus = false;
    int width = 0;
    int precision = -1;
    QChar letter;
};

qsizetype readNumber(const QString& text, qsizetype i, int& out)
{
    out = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        out = std::min(out * 10 + (text[i].unicode() - '0'), 1000); // width is never huge
        ++i;
    }
    return i;
}

// Whether `c` is one of the few letters of `set`: a plain loop, as formats are filled on every pass.
bool isOneOf(QChar c, std::u16string_view set)
{
    return set.find(c.unicode()) != std::u16string_view::npos;
}

// Parses after the '%'; returns the index past the conversion, or -1 if this is no conversion.
qsizetype parseConversion(const QString& text, qsizetype i, Conversion& conversion)
{
    int number = 0;
    qsizetype after = readNumber(text, i, number);
    if (after > i && after < text.size() && text[after] == u'$') {
        conversion.position = number;
        i = after + 1;
    }
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'-') conversion.leftAlign = true;
        else if (c == u'0') conversion.zeroPad = true;
        else if (c == u'+') conversion.plus = true;
        else if (c == u' ' || c == u'#' || c == u'\'') continue;
        else break;
    }
    i = readNumber(text, i, conversion.width);
    if (i < text.size() && text[i] == u'.') {
        i = readNumber(text, i + 1, conversion.precision);
    }
    while (i < text.size() && isOneOf(text[i], u"hlqLzjt")) ++i;
    if (i >= text.size()) return -1;
    conversion.letter = text[i];
    if (!isOneOf(conversion.letter, u"@sdiuDUfF")) return -1;
    return i + 1;
}

QString integerText(const Arg::Value& value)
{
    if (const auto* s = std::get_if<qint64>(&value)) return QString::number(*s);
    if (const auto* u = std::get_if<quint64>(&value)) return QString::number(*u);
    if (const auto* d = std::get_if<double>(&value)) {
        const auto whole = checkedInteger<qint64>(*d);
        return whole ? QString::number(*whole) : fixed(*d, 0);
    }
    return std::get<QString>(value);
}

double asDouble(const Arg::Value& value, bool& isNumber)
{
    isNumber = true;
    if (const auto* s = std::get_if<qint64>(&value)) return double(*s);
    if (const auto* u = std::get_if<quint64>(&value)) return double(*u);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    isNumber = false;
    return 0;
}

QString render(const Conversion& conversion, const Arg::Value& value)
{
    QString text;
    bool numeric = false;
    switch (conversion.letter.unicode()) {
    case '@':
    case 's':
        if (const auto* d = std::get_if<double>(&value)) text = QString::number(*d);
        else text = integerText(value);
        break;
    case 'f':
    case 'F': {
        bool isNumber = false;
        const double d = asDouble(value, isNumber);
        text = isNumber ? fixed(d, conversion.precision < 0 ? 6 : conversion.precision)
                        : std::get<QString>(value);
        numeric = isNumber;
        break;
    }
    default:
        text = integerText(value);
        numeric = !std::holds_alternative<QString>(value);
        break;
    }
    if (numeric && conversion.plus && !text.startsWith(u'-')) text.prepend(u'+');
    if (text.size() < conversion.width) {
        const qsizetype pad = conversion.width - text.size();
        if (conversion.leftAlign) {
            text.append(QString(pad, u' '));
        } else if (conversion.zeroPad && numeric) {
            const qsizetype sign = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
            text.insert(sign, QString(pad, u'0'));
        } else {
            text.prepend(QString(pad, u' '));
        }
    }
    return text;
}

} // namespace

QString tr(const char* key)
{
    return QCoreApplication::translate(translationContext, key);
}

QString tr(const QString& key)
{
    const QByteArray utf8 = key.toUtf8();
    return QCoreApplication::translate(translationContext, utf8.constData());
}

QLocale textLocale()
{
    return QLocale(QLocale::English, QLocale().territory());
}

QString shortTimeFormat()
{
    // Compiled once: every alert row and widget refresh asks for the format.
    static const QRegularExpression seconds(QStringLiteral("[:.]s{1,2}"));
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format;
}

QString fixed(double value, int decimals)
{
    return fixed(value, decimals, {});
}

QString fixed(double value, int decimals, QStringView suffix)
{
    decimals = std::clamp(decimals, 0, 40);
    // Enough for the largest double printed in full plus sign, point and decimals; what
    // to_chars writes is all that is read.
    std::array<char, 400> buffer;
    std::to_chars_result result;
    // A whole number without decimals (rounded percentages, counts) is printed as the integer it
    // is, the same digits at a fraction of the cost; -0 keeps its sign through the general form.
    constexpr double int64Limit = 9223372036854775808.0; // 2^63
    if (decimals == 0 && std::abs(value) < int64Limit && std::trunc(value) == value
        && !(value == 0 && std::signbit(value)))
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), qint64(value));
    else
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return QString();
    const qsizetype digits = result.ptr - buffer.data();
    QString text(digits + suffix.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < digits; ++i) out[i] = QLatin1Char(buffer[std::size_t(i)]);
    std::copy(suffix.begin(), suffix.end(), out + digits);
    return text;
}

QString substitute(const QString& format, std::initializer_list<Arg> args)
{
    const std::span<const Arg> values(args.begin(), args.size());
    QString out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const qsizetype percent = format.indexOf(u'%', i);
        if (percent < 0) {
            out.append(QStringView(format).mid(i));
            break;
        }
        out.append(QStringView(format).mid(i, percent - i));
        if (percent + 1 < format.size() && format[percent + 1] == u'%') {
            out.append(u'%');
            i = percent + 2;
            continue;
        }
        Conversion conversion;
        const qsizetype end = parseConversion(format, percent + 1, conversion);
        if (end < 0) {
            // Not a conversion: keep the text as written.
            out.append(u'%');
            i = percent + 1;
            continue;
        }
        const std::size_t index = conversion.position > 0 ? std::size_t(conversion.position - 1) : next++;
        if (index < values.size()) out.append(render(conversion, values[index].value()));
        i = end;
    }
    return out;
}

} // namespace orvalis::L10n
