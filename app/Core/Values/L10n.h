#pragma once

#include <QLocale>
#include <QString>

#include <concepts>
#include <initializer_list>
#include <variant>

namespace orvalis::L10n {

// One value inserted into a localized text. Values never become the format: outside text
// (process names, volume labels, device names) is always passed as an Arg.
class Arg {
public:
    Arg(const QString& text) : value_(text) {}
    Arg(QStringView text) : value_(text.toString()) {}
    Arg(const char* text) : value_(QString::fromUtf8(text)) {}
    template <std::signed_integral T>
        requires(!std::same_as<T, bool>)
    Arg(T number) : value_(static_cast<qint64>(number)) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    Arg(T number) : value_(static_cast<quint64>(number)) {}
    Arg(double number) : value_(number) {}
    Arg(float number) : value_(static_cast<double>(number)) {}

    using Value = std::variant<QString, qint64, quint64, double>;
    const Value& value() const { return value_; }

private:
    Value value_;
};

// The text shown for an English source text (the key): its translation for the user's language
// when one is installed, else the key itself.
QString tr(const char* key);
QString tr(const QString& key);

// Fills a format with values, printf-style but locale-independent (numbers always use a point
// and no grouping): "%@" text, "%d"/"%lld"/"%u"... whole numbers, "%f"/"%.1f" decimals,
// "%%" a percent sign, "%2$@" picks an argument by position. Missing arguments insert nothing;
// an argument of another kind than the specifier asks for is converted, never reinterpreted.
QString substitute(const QString& format, std::initializer_list<Arg> args);

// The localized text for `key` with the values inserted.
template <class... Args>
QString format(const char* key, const Args&... args)
{
    return substitute(tr(key), {Arg(args)...});
}

// A counted text: `one` for exactly one, `other` for any other count ("%lld process",
// "%lld processes"). Both forms are keys of their own, so a translation can word each; the count
// is the first value, `args` follow it.
template <class... Args>
QString plural(qint64 count, const char* one, const char* other, const Args&... args)
{
    return substitute(tr(count == 1 ? one : other), {Arg(count), Arg(args)...});
}

// The locale that names months and weekdays: the language of the texts (English until
// translations ship) in the user's region, so a date never reads in another language than the
// words around it.
QLocale textLocale();

// The user's short time of day ("9:30 AM", "09:30"), without seconds where the locale has them.
QString shortTimeFormat();

// "%.Nf" of a double, as the C library prints it in the "C" locale ("nan"/"inf" for
// non-finite values).
QString fixed(double value, int decimals);
// fixed() followed by `suffix` (a unit, a sign), made as one string: figures are formatted on
// every pass.
QString fixed(double value, int decimals, QStringView suffix);

} // namespace orvalis::L10n
