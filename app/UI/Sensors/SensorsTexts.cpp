/*
 * Turns raw sensor values into the texts and tints the sensor page shows, keeping no state between
 * calls. Missing or non-finite numbers become an en dash or no tint rather than a number, and raw
 * sensor names are matched against a fixed prefix table in order, the first hit giving the label.
 */
#include "app/UI/Sensors/SensorsTexts.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"

#include <cmath>

namespace orvalis {
namespace {

const QString enDash = QStringLiteral("\u2013");

struct Prefix {
    const char* prefix;
    const char* label;
    // Only labels marked localized pass through L10n::tr; the others are shown as written.
    bool localized;
};

// First match wins, compared case-sensitively.
constexpr Prefix prefixes[] = {
    {"PMU tdie", "CPU die", true},
    {"pACC MTR Temp Sensor", "Performance core", true},
    {"eACC MTR Temp Sensor", "Efficiency core", true},
    {"GPU MTR Temp Sensor", "GPU", false},
    {"gas gauge battery", "Battery", true},
    {"NAND CH0 temp", "SSD", false},
};

} // namespace

QString temperatureText(std::optional<double> celsius)
{
    if (!celsius) return enDash;
    // checkedInteger truncates toward zero and refuses what is no finite number.
    const auto whole = checkedInteger<qint64>(*celsius);
    // 54.9 gives "54°" and -3.7 gives "-3°".
    return whole ? QString::number(*whole) + QStringLiteral("\u00B0") : enDash;
}

std::optional<Style::NamedColor> temperatureTint(std::optional<double> celsius)
{
    if (!celsius || !std::isfinite(*celsius)) return std::nullopt;
    // The bounds are strict: 90 exactly is orange and 75 exactly has no tint.
    if (*celsius > 90) return Style::NamedColor::red;
    if (*celsius > 75) return Style::NamedColor::orange;
    return std::nullopt;
}

QString thermalStateText(ThermalState state)
{
    switch (state) {
    case ThermalState::nominal: return L10n::tr("Normal");
    case ThermalState::fair: return L10n::tr("Warm");
    case ThermalState::serious: return L10n::tr("Throttling");
    case ThermalState::critical: {
        // A key rather than a text, so that it has its own entry; untranslated it reads "Critical".
        const QString text = L10n::tr("thermal.critical");
        // When tr hands the key back unchanged, the English word stands in.
        return text == QLatin1String("thermal.critical") ? QStringLiteral("Critical") : text;
    }
    }
    return enDash;
}

QString friendlyName(const QString& rawName)
{
    for (const Prefix& entry : prefixes) {
        const QLatin1String prefix(entry.prefix);
        if (!rawName.startsWith(prefix)) continue;
        const QString label = entry.localized ? L10n::tr(entry.label) : QString::fromLatin1(entry.label);
        // For "PMU tdie3" the rest is "3", giving "CPU die 3" in English; a name equal to a prefix
        // gets the label alone.
        const QString rest = rawName.mid(prefix.size());
        return rest.isEmpty() ? label : label + QLatin1Char(' ') + rest;
    }
    return rawName;
}

QString fanSpeedText(double rpm)
{
    if (!std::isfinite(rpm)) return enDash;
    if (rpm > 0) {
        if (const auto whole = checkedInteger<qint64>(rpm)) return L10n::format("%lld rpm", *whole);
        return enDash;
    }
    // Zero and negative speeds both read "Off".
    return L10n::tr("Off");
}

double fanFraction(const FanReading& fan)
{
    // The negated test also rejects a NaN maximum; the ratio is passed on unclamped, so 3000 of
    // 6000 gives 0.5 and a speed above the maximum gives more than 1.
    if (!(fan.maxRPM > 0) || !std::isfinite(fan.maxRPM) || !std::isfinite(fan.rpm)) return 0;
    return fan.rpm / fan.maxRPM;
}

bool fanTurns(double rpm)
{
    return std::isfinite(rpm) && rpm > 0;
}

Style::NamedColor deviceBatteryColor(int percent)
{
    return percent > 19 ? Style::NamedColor::green : Style::NamedColor::red;
}

} // namespace orvalis
