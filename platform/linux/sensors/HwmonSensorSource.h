#pragma once

#include "platform/SensorSource.h"
#include "platform/linux/sensors/HwmonInventory.h"
#include "platform/runtime/Clock.h"

#include <optional>

namespace orvalis {

// The sensors of hwmon, machine batteries and thermal zones under `root` ("/" on a live
// machine). Which files to read is kept between reads, so a read opens only the value files;
// the listing is taken again once a minute, so a device that appears later is seen, and at once
// when a listed file has gone (a driver unloaded, a card removed).
class HwmonSensorSource final : public SensorSource {
public:
    static constexpr double relistSeconds = 60;

    HwmonSensorSource(QString root, const Clock& clock);

    QList<TemperatureSensor> temperatures() override;
    QList<Fan> fans() override;

private:
    template <class Fact, class Channel, class ReadOne>
    QList<Fact> readAll(QList<Channel> SensorListing::*channels, ReadOne readOne);
    void relistIfDue();
    void relist();

    QString root_;
    const Clock& clock_;
    SensorListing listing_;
    std::optional<double> listedAt_;
};

} // namespace orvalis
