#include "platform/linux/sensors/HwmonSensorSource.h"

#include "platform/linux/kernelfiles/SysFiles.h"

namespace orvalis {

namespace {

enum class Outcome { read, unreadable, gone };

// A sensor that exists but cannot answer now (a graphics card asleep, a drive spun down) is
// left out of this read; one whose file has gone asks for a new listing.
Outcome failure(const QString& path)
{
    return SysFiles::exists(path) ? Outcome::unreadable : Outcome::gone;
}

std::optional<double> optionalValue(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    const auto value = SysFiles::readInteger(path);
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

} // namespace

HwmonSensorSource::HwmonSensorSource(QString root, const Clock& clock) : root_(std::move(root)), clock_(clock) {}

QList<TemperatureSensor> HwmonSensorSource::temperatures()
{
    return readAll<TemperatureSensor>(&SensorListing::temperatures, [](const TemperatureChannel& channel,
                                                                        TemperatureSensor& sensor) {
        const auto raw = SysFiles::readInteger(channel.input);
        if (!raw) return failure(channel.input);
        sensor = channel.sensor;
        sensor.celsius = double(*raw) / channel.perDegree;
        return Outcome::read;
    });
}

QList<Fan> HwmonSensorSource::fans()
{
    return readAll<Fan>(&SensorListing::fans, [](const FanChannel& channel, Fan& fan) {
        const auto rpm = SysFiles::readInteger(channel.input);
        if (!rpm) return failure(channel.input);
        fan = channel.fan;
        fan.rpm = double(*rpm);
        fan.minRpm = optionalValue(channel.min);
        fan.maxRpm = optionalValue(channel.max);
        return Outcome::read;
    });
}

template <class Fact, class Channel, class ReadOne>
QList<Fact> HwmonSensorSource::readAll(QList<Channel> SensorListing::*channels, ReadOne readOne)
{
    relistIfDue();
    // At most one new listing per call: a file that vanishes again is simply left out.
    for (int attempt = 0;; ++attempt) {
        QList<Fact> facts;
        bool anyGone = false;
        for (const Channel& channel : listing_.*channels) {
            Fact fact;
            const Outcome outcome = readOne(channel, fact);
            if (outcome == Outcome::read) facts.append(std::move(fact));
            anyGone = anyGone || outcome == Outcome::gone;
        }
        if (!anyGone || attempt > 0) return facts;
        relist();
    }
}

void HwmonSensorSource::relistIfDue()
{
    if (!listedAt_ || clock_.monotonic() - *listedAt_ >= relistSeconds) relist();
}

void HwmonSensorSource::relist()
{
    listing_ = listSensors(root_);
    listedAt_ = clock_.monotonic();
}

} // namespace orvalis
