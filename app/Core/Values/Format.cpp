#include "app/Core/Values/Format.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvalis::Format {

namespace {

const QString& dash()
{
    static const QString text = QStringLiteral("\u2013");
    return text;
}

// The figure with `decimals`, a space and the unit.
QString withUnit(double value, int decimals, QStringView unit)
{
    // Units are a few letters; the space and the unit go in as one suffix.
    std::array<char16_t, 16> suffix{u' '};
    const qsizetype length = std::min<qsizetype>(unit.size(), qsizetype(suffix.size()) - 1);
    std::copy_n(unit.utf16(), length, suffix.begin() + 1);
    return L10n::fixed(value, decimals, QStringView(suffix.data(), length + 1));
}

// Halves away from zero; adding 0.0 turns -0 into 0 so "-0" is never printed.
QString wholeNumber(double value, QStringView suffix = {})
{
    return L10n::fixed(std::round(value) + 0.0, 0, suffix);
}

// The shared scale of memory() and bytes(): the unit is picked from the unrounded value, so
// 9.999 KB prints as "10.00 KB", not "10.0 KB".
QString scaled(double input, double step)
{
    const double v = (std::isnan(input) || input < 0) ? 0 : input;
    if (std::isinf(v)) return dash();
    if (v < step) return withUnit(std::trunc(v), 0, u"B");
    static const char16_t* const units[] = {u"KB", u"MB", u"GB", u"TB"};
    double scaledValue = v / step;
    int divisions = 1;
    while (scaledValue >= step && divisions < 4) {
        scaledValue /= step;
        ++divisions;
    }
    const int decimals = scaledValue < 10 ? 2 : scaledValue < 100 ? 1 : 0;
    return withUnit(scaledValue, decimals, units[divisions - 1]);
}

qint64 epochMSecs(Date date)
{
    return integerOr<qint64>(date.secondsSince1970 * 1000, 0);
}

} // namespace

QString percent(double value)
{
    if (!std::isfinite(value)) return dash();
    return wholeNumber(value, u"%");
}

QString memory(double bytes)
{
    return scaled(bytes, 1024);
}

QString bytes(double bytes)
{
    return scaled(bytes, 1000);
}

QString rate(double bytesPerSecond)
{
    const double v = (std::isnan(bytesPerSecond) || bytesPerSecond < 0) ? 0 : bytesPerSecond;
    if (std::isinf(v)) return dash();
    if (v < 1000) return withUnit(std::trunc(v), 0, u"B/s");
    static const char16_t* const units[] = {u"kB/s", u"MB/s", u"GB/s"};
    double scaledValue = v / 1000;
    int divisions = 1;
    while (scaledValue >= 1000 && divisions < 3) {
        scaledValue /= 1000;
        ++divisions;
    }
    return withUnit(scaledValue, scaledValue < 10 ? 1 : 0, units[divisions - 1]);
}

QString value(double value, Metric metric)
{
    switch (metric) {
    case Metric::cpu:
    case Metric::gpu: return percent(value);
    case Metric::memory: return memory(value);
    case Metric::disk:
    case Metric::network: return rate(value);
    case Metric::energy:
        if (!std::isfinite(value)) return dash();
        return withUnit(value, value < 10 ? 1 : 0, u"W");
    }
    return dash();
}

QString duration(double seconds)
{
    if (!std::isfinite(seconds)) return dash();
    const double minutes = std::trunc(seconds / 60);
    // Under two minutes, and any negative input, count as one minute.
    if (minutes <= 59) return L10n::format("%lld min", minutes < 1 ? qint64{1} : qint64(minutes));
    if (minutes <= 1439) return L10n::format("%lld h", qint64(minutes) / 60);
    // Days of a huge finite input may not fit a whole number; show the dash rather than wrap.
    const auto days = checkedInteger<qint64>(std::floor(minutes / 1440));
    if (!days) return dash();
    return L10n::plural(*days, "%lld day", "%lld days");
}

QString tokens(qint64 count)
{
    const double n = double(count);
    if (count < 1000) return QString::number(count);
    if (count < 1'000'000) return L10n::fixed(n / 1e3, 0) + QLatin1Char('K');
    if (count < 1'000'000'000) return L10n::fixed(n / 1e6, count <= 9'999'999 ? 2 : 1) + QLatin1Char('M');
    return L10n::fixed(n / 1e9, count <= 9'999'999'999 ? 2 : 1) + QLatin1Char('B');
}

QString dollars(double amount)
{
    if (!std::isfinite(amount)) return dash();
    // The form is chosen before rounding: 999.999 stays in the cents form as "$1000.00".
    if (amount < 1000) return QLatin1Char('$') + L10n::fixed(amount, 2);
    QString digits = wholeNumber(amount);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return QLatin1Char('$') + digits;
}

QDateTime localTime(Date date)
{
    return QDateTime::fromMSecsSinceEpoch(epochMSecs(date)).toLocalTime();
}

int utcOffset(Date date)
{
    // The local wall clock read as if it were UTC, less the instant itself. A local QDateTime
    // asked for its offset converts its wall clock back, looking the zone up again.
    const qint64 instant = epochMSecs(date);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant);
    if (!local.isValid()) return 0;
    constexpr qint64 dayMSecs = 86'400'000;
    const qint64 wallClock = (local.date().toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * dayMSecs
        + local.time().msecsSinceStartOfDay();
    return int((wallClock - instant) / 1000);
}

QString shortTimeFormat()
{
    return L10n::shortTimeFormat();
}

QString shortTime(Date date)
{
    return QLocale().toString(localTime(date).time(), shortTimeFormat());
}

} // namespace orvalis::Format
