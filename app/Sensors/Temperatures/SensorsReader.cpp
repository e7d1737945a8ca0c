#include "app/Sensors/Temperatures/SensorsReader.h"

#include "app/Core/Model/L10n.h"
#include "app/Sensors/Temperatures/SensorNameOrder.h"
#include "app/Sensors/Temperatures/TemperatureRange.h"
#include "Helper/Shared/Base/Numeric.h"

#include <algorithm>
#include <cmath>

namespace orvalis {

namespace {

struct KeyName {
    const char* key;
    const char* name;
};

// Read in this order when the HID sensors give nothing.
constexpr KeyName smcTemperatureKeys[] = {
    {"TC0P", "CPU Proximity"},
    {"TC0D", "CPU Die"},
    {"TC0E", "CPU Die (E)"},
    {"TC0F", "CPU Die (F)"},
    {"TC1C", "CPU Core 1"},
    {"TC2C", "CPU Core 2"},
    {"TC3C", "CPU Core 3"},
    {"TC4C", "CPU Core 4"},
    {"TG0P", "GPU Proximity"},
    {"TG0D", "GPU Die"},
    {"TA0P", "Ambient"},
    {"Tm0P", "Mainboard"},
    {"TPCD", "Platform Controller Hub"},
    {"TB0T", "Battery"},
};

std::optional<double> averageWhere(const QList<TemperatureReading>& readings, std::initializer_list<const char*> prefixes)
{
    double sum = 0;
    int count = 0;
    for (const auto& reading : readings) {
        const bool matches = std::any_of(prefixes.begin(), prefixes.end(), [&](const char* prefix) {
            return reading.name.startsWith(QLatin1String(prefix));
        });
        if (!matches) continue;
        sum += reading.celsius;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

std::optional<double> named(const QHash<QString, double>& temperatures, const char* name)
{
    const auto found = temperatures.constFind(QLatin1String(name));
    if (found == temperatures.cend()) return std::nullopt;
    return *found;
}

template <class... Rest>
std::optional<double> firstOf(std::optional<double> first, Rest... rest)
{
    if constexpr (sizeof...(rest) == 0) return first;
    else return first ? first : firstOf(rest...);
}

} // namespace

SensorsReader::SensorsReader(std::unique_ptr<HIDTemperatures> hid, std::unique_ptr<SMC> smc)
    : hid_(std::move(hid)), smc_(std::move(smc))
{
}

std::unique_ptr<SensorsReader> SensorsReader::system()
{
    return std::make_unique<SensorsReader>(HIDTemperatures::open(HidTemperatureSource::openSystem()),
                                           SMC::open(SmcPort::openSystem()));
}

SensorsSnapshot SensorsReader::read()
{
    std::lock_guard guard(lock_);

    QHash<QString, double> temperatures;
    if (hid_) temperatures = hid_->read();
    const bool smcPath = temperatures.isEmpty();
    if (smcPath && smc_) {
        for (const auto& [key, name] : smcTemperatureKeys) {
            const auto value = smc_->value(QString::fromLatin1(key));
            if (value && isPlausibleCelsius(*value)) temperatures.insert(QLatin1String(name), *value);
        }
    }

    QList<TemperatureReading> readings;
    readings.reserve(temperatures.size());
    for (auto it = temperatures.cbegin(); it != temperatures.cend(); ++it) readings.append({it.key(), it.value()});
    SensorNameOrder order;
    std::sort(readings.begin(), readings.end(),
              [&](const TemperatureReading& a, const TemperatureReading& b) { return order.less(a.name, b.name); });

    SensorsSnapshot snapshot;
    if (smcPath) {
        snapshot.cpuCelsius = firstOf(named(temperatures, "CPU Die"), named(temperatures, "CPU Proximity"),
                                      averageWhere(readings, {"CPU"}));
        snapshot.gpuCelsius = firstOf(named(temperatures, "GPU Die"), named(temperatures, "GPU Proximity"));
    } else {
        snapshot.cpuCelsius = firstOf(averageWhere(readings, {"pACC MTR", "eACC MTR"}),
                                      averageWhere(readings, {"PMU tdie"}));
        snapshot.gpuCelsius = averageWhere(readings, {"GPU MTR"});
    }
    if (!readings.isEmpty()) {
        snapshot.socCelsius = std::max_element(readings.cbegin(), readings.cend(), [](const auto& a, const auto& b) {
                                  return a.celsius < b.celsius;
                              })->celsius;
    }
    snapshot.fans = readFans();
    snapshot.temperatures = std::move(readings);
    return snapshot;
}

QList<FanReading> SensorsReader::readFans()
{
    QList<FanReading> fans;
    if (!smc_) return fans;
    const auto reported = smc_->value(u"FNum");
    // Limit before converting: the count is outside data and may be huge or infinite.
    if (!reported || !(*reported > 0)) return fans;
    const int count = integerOr<int>(std::min(*reported, double(maxFans)), 0);

    for (int i = 0; i < count; ++i) {
        const QString prefix = QStringLiteral("F%1").arg(i);
        const auto speed = smc_->value(prefix + QLatin1String("Ac"));
        if (!speed || !std::isfinite(*speed)) continue;

        QString name;
        if (*reported <= 1) name = L10n::tr("Fan");
        else if (i == 0) name = L10n::tr("Left Fan");
        else if (i == 1) name = L10n::tr("Right Fan");
        else name = L10n::format("Fan %lld", qint64(i + 1));

        // A limit that is missing or not a number shows as 0.
        const auto limit = [&](const char* suffix) {
            const auto value = smc_->value(prefix + QLatin1String(suffix));
            return value && std::isfinite(*value) ? *value : 0.0;
        };
        fans.append(FanReading{i, name, *speed > 0 ? *speed : 0.0, limit("Mn"), limit("Mx")});
    }
    return fans;
}

} // namespace orvalis
