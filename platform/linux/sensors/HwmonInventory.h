#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvalis {

// What /sys/class/hwmon offers, in hwmon order (hwmon0, hwmon1, ..., hwmon10) and, within a
// device, in channel order. Paths are absolute under the root the inventory was taken from.
struct HwmonTemperature {
    int channel = 0;
    std::string label;      // tempN_label, empty when the channel has none
    std::string inputPath;  // tempN_input, millidegrees Celsius
};

struct HwmonFan {
    int channel = 0;
    std::string inputPath;  // fanN_input, rpm
    std::string minPath;    // fanN_min, empty when absent
    std::string maxPath;    // fanN_max, empty when absent
};

struct HwmonDevice {
    std::string name;
    std::vector<HwmonTemperature> temperatures;
    std::vector<HwmonFan> fans;
};

namespace Hwmon {

// Lists the hwmon devices under `root` (the file-system root, "/" on a live machine). A missing
// class folder gives an empty list.
std::vector<HwmonDevice> inventory(const std::string& root);

// The paths of the temperature files of the thermal zones of the given type, in zone order
// (from ThermalZoneInventory).
std::vector<std::string> thermalZoneTemperatures(const std::string& root, const std::string& type);

// The "temp" files (tenths of a degree) of the machine's own batteries, as PowerSupplyInventory
// tells them from peripherals' batteries.
std::vector<std::string> batteryTemperatures(const std::string& root);

// A sysfs attribute: its first line without surrounding blanks.
std::optional<std::string> readAttribute(const std::string& path);

// A sysfs attribute holding one decimal integer.
std::optional<int64_t> readInteger(const std::string& path);

} // namespace Hwmon

} // namespace orvalis
