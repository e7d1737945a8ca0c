#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

namespace orvalis {

// The temperature services of the HID event system (vendor page 0xFF00, usage 5). The list of
// services is taken once, when the source is opened, and stays fixed for its life.
class HidTemperatureSource {
public:
    struct Service {
        // The "Product" property; absent when the service has none or it is not text.
        std::optional<QString> product;
    };

    virtual ~HidTemperatureSource() = default;
    virtual QList<Service> services() const = 0;
    // The temperature level of the service's current temperature event, or none when it has no
    // event. `index` is a position in services().
    virtual std::optional<double> temperature(std::size_t index) = 0;

    // This machine's HID temperature services, or none when the event system is unavailable.
    static std::unique_ptr<HidTemperatureSource> openSystem();
};

} // namespace orvalis
