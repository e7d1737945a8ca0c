/*
 * open reads the source's service list once and keeps the index of each named service except the
 * calibration one. read then queries only those indices and averages the plausible readings per
 * name.
 */
#include "app/Sensors/Temperatures/HIDTemperatures.h"

#include "app/Sensors/Temperatures/TemperatureRange.h"

namespace orvalis {

std::unique_ptr<HIDTemperatures> HIDTemperatures::open(std::unique_ptr<HidTemperatureSource> source)
{
    if (!source) return nullptr;
    const auto services = source->services();
    QList<Sensor> sensors;
    for (std::size_t i = 0; i < std::size_t(services.size()); ++i) {
        const auto& product = services[qsizetype(i)].product;
        // The calibration sensor is not a temperature anyone wants to see.
        if (!product || *product == QLatin1String("PMU tcal")) continue;
        sensors.append({*product, i});
    }
    // A source whose services are all unnamed or calibration gives no object.
    if (sensors.isEmpty()) return nullptr;
    return std::unique_ptr<HIDTemperatures>(new HIDTemperatures(std::move(source), std::move(sensors)));
}

QHash<QString, double> HIDTemperatures::read()
{
    struct Sum {
        double total = 0;
        int count = 0;
    };
    QHash<QString, Sum> sums;
    for (const auto& sensor : sensors_) {
        const auto celsius = source_->temperature(sensor.service);
        if (!celsius || !isPlausibleCelsius(*celsius)) continue;
        auto& sum = sums[sensor.name];
        sum.total += *celsius;
        ++sum.count;
    }
    QHash<QString, double> averages;
    // Every name in sums has a count of at least 1: two sensors named alike that read 40 and 44
    // give 42.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) averages.insert(it.key(), it->total / it->count);
    return averages;
}

} // namespace orvalis
