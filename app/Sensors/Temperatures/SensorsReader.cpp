/*
 * Builds one snapshot while holding the mutex. It lists temperatures and fans from the source,
 * names every entry, and keeps the plausible temperatures with their names sorted in natural name
 * order. It then derives the processor, graphics and hottest figures. Fans with a finite speed
 * follow, each carrying its index in the source's list. Figures gathers readings by kind:
 * processor() prefers the first package reading, then the mean of the cores, then the mean of the
 * other processor readings.
 */
#include "app/Sensors/Temperatures/SensorsReader.h"

#include "app/Sensors/Temperatures/SensorNameOrder.h"
#include "app/Sensors/Temperatures/SensorNames.h"
#include "app/Sensors/Temperatures/TemperatureRange.h"

#include <algorithm>
#include <cmath>

namespace orvalis {

namespace {

using Kind = TemperatureSensor::Kind;

class Mean {
public:
    void add(double value)
    {
        sum_ += value;
        ++count_;
    }
    // With no values this gives none rather than dividing by zero. After add(40) and add(50) it
    // gives 45.
    std::optional<double> value() const { return count_ == 0 ? std::nullopt : std::optional<double>(sum_ / count_); }

private:
    double sum_ = 0;
    int count_ = 0;
};

// What each figure is taken from, among the plausible readings.
struct Figures {
    std::optional<double> package; // the first processor package, in the source's order
    Mean cores;
    Mean otherProcessor;
    std::optional<double> graphics; // the first graphics sensor: a card's edge or only value

    // Only the first package reading and the first graphics reading are kept, and later ones are
    // ignored. Kinds outside the processor and graphics groups never affect the figures.
    void add(Kind kind, double celsius)
    {
        switch (kind) {
        case Kind::cpuPackage:
            if (!package) package = celsius;
            break;
        case Kind::cpuCore: cores.add(celsius); break;
        case Kind::cpu: otherProcessor.add(celsius); break;
        case Kind::gpu:
            if (!graphics) graphics = celsius;
            break;
        default: break;
        }
    }

    std::optional<double> processor() const
    {
        if (package) return package;
        if (const auto mean = cores.value()) return mean;
        return otherProcessor.value();
    }
};

double finiteOrZero(std::optional<double> value)
{
    // A missing, NaN or infinite limit is reported as 0.
    return value && std::isfinite(*value) ? *value : 0.0;
}

} // namespace

SensorsReader::SensorsReader(std::unique_ptr<SensorSource> source) : source_(std::move(source)) {}

SensorsSnapshot SensorsReader::read()
{
    std::lock_guard guard(lock_);
    SensorsSnapshot snapshot;
    if (!source_) return snapshot;

    const QList<TemperatureSensor> sensors = source_->temperatures();
    const QList<Fan> fans = source_->fans();
    // Named over everything listed, so a sensor that reads garbage once does not renumber others.
    const SensorNames names = SensorNames::of(sensors, fans);

    Figures figures;
    for (qsizetype i = 0; i < sensors.size(); ++i) {
        const double celsius = sensors[i].celsius;
        // Skipping a reading leaves names aligned, because names.temperatures is indexed by the
        // sensor's position in the full list, not in the kept list.
        if (!isPlausibleCelsius(celsius)) continue;
        figures.add(sensors[i].kind, celsius);
        snapshot.temperatures.append({names.temperatures[i], celsius});
    }
    SensorNameOrder order;
    // The sort runs after the figures are gathered, so which package or graphics reading counts as
    // "first" follows the source's order, not name order.
    std::sort(snapshot.temperatures.begin(), snapshot.temperatures.end(),
              [&](const TemperatureReading& a, const TemperatureReading& b) { return order.less(a.name, b.name); });

    snapshot.cpuCelsius = figures.processor();
    snapshot.gpuCelsius = figures.graphics;
    if (!snapshot.temperatures.isEmpty()) {
        // The hottest kept reading of any kind. With no plausible readings, socCelsius stays
        // unset.
        snapshot.socCelsius = std::max_element(snapshot.temperatures.cbegin(), snapshot.temperatures.cend(),
                                               [](const auto& a, const auto& b) { return a.celsius < b.celsius; })
                                  ->celsius;
    }

    for (qsizetype i = 0; i < fans.size(); ++i) {
        const Fan& fan = fans[i];
        // A fan with a non-finite speed is dropped, but the others keep i as their index, so
        // indexes can have gaps. Zero or negative speeds are reported as 0.
        if (!std::isfinite(fan.rpm)) continue;
        snapshot.fans.append(FanReading{int(i), names.fans[i], fan.rpm > 0 ? fan.rpm : 0.0, finiteOrZero(fan.minRpm),
                                        finiteOrZero(fan.maxRpm)});
    }
    return snapshot;
}

} // namespace orvalis
