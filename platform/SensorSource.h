#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// One temperature channel of the machine, as its driver reports it.
struct TemperatureSensor {
    // What the channel measures, as far as the driver tells.
    enum class Kind {
        cpuPackage, // the processor as a whole (package or die)
        cpuCore,    // one core
        cpu,        // another processor sensor (a chiplet, a control value)
        gpu,
        drive,
        wireless,
        battery,
        board,      // chipset and mainboard sensors
        other,
    };

    QString id;      // stable while the device stays, also across re-listing
    QString chip;    // the driver's name for the device: "coretemp", "nvme", "amdgpu"
    QString device;  // the physical device; channels of one device share it
    QString label;   // the channel's own label ("Core 3", "edge"); empty when it has none
    Kind kind = Kind::other;
    double celsius = 0;

    bool operator==(const TemperatureSensor&) const = default;
};

struct Fan {
    QString id;
    QString device;
    QString label;  // the channel's own label; empty when it has none
    double rpm = 0;
    std::optional<double> minRpm;
    std::optional<double> maxRpm;

    bool operator==(const Fan&) const = default;
};

// The machine's temperature sensors and fans, read afresh on each call; sensors that appear
// while the app runs are included once the source has seen them. Not thread-safe: its one
// owner serialises the calls.
class SensorSource {
public:
    virtual ~SensorSource() = default;
    // Every temperature channel that could be read now, in a stable device and channel order.
    virtual QList<TemperatureSensor> temperatures() = 0;
    // Every fan whose speed could be read now, in the same order.
    virtual QList<Fan> fans() = 0;
};

} // namespace orvalis
