#pragma once

#include "platform/SensorSource.h"

#include <QList>
#include <QString>

namespace orvalis {

// Where one temperature is read: the fact without its value, and the file that gives it.
struct TemperatureChannel {
    TemperatureSensor sensor;
    QString input;        // whole numbers in file units
    double perDegree = 1; // file units per degree Celsius
};

// Where one fan is read. The limit files are empty when the driver has none.
struct FanChannel {
    Fan fan;
    QString input; // rpm
    QString min;
    QString max;
};

struct SensorListing {
    QList<TemperatureChannel> temperatures;
    QList<FanChannel> fans;
};

// Lists the machine's temperature and fan channels under `root` (the file-system root, "/" on a
// live machine), reading names and labels but no values:
//   - every tempN_input and fanN_input of /sys/class/hwmon, devices in hwmon order (hwmon2 before
//     hwmon10), channels in channel order;
//   - the temperature of each machine battery (/sys/class/power_supply) unless hwmon already has
//     a battery channel;
//   - the thermal zones of /sys/class/thermal, only when hwmon has no temperature at all (zones
//     that have a hwmon twin would otherwise be listed twice).
// What a channel measures (its kind) is decided here from the driver's name and label.
SensorListing listSensors(const QString& root);

} // namespace orvalis
