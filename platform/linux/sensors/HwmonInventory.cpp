#include "platform/linux/sensors/HwmonInventory.h"

#include "Helper/Shared/Files/SmallFile.h"
#include "platform/linux/sysfs/PowerSupplyInventory.h"
#include "platform/linux/sysfs/ThermalZoneInventory.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <memory>

#include <dirent.h>
#include <unistd.h>

namespace orvalis::Hwmon {

namespace {

std::string joined(const std::string& root, const char* path)
{
    std::string result = root;
    while (!result.empty() && result.back() == '/') result.pop_back();
    return result + path;
}

// The number after `prefix` when `name` is exactly prefix + digits (+ suffix).
std::optional<int> numberIn(std::string_view name, std::string_view prefix, std::string_view suffix = {})
{
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number < 0) return std::nullopt;
    return number;
}

std::vector<std::string> entryNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    return names;
}

// Entries named prefix + number (+ suffix), ordered by that number.
std::vector<std::pair<int, std::string>> numberedEntries(const std::string& folder, std::string_view prefix,
                                                         std::string_view suffix = {})
{
    std::vector<std::pair<int, std::string>> entries;
    for (auto& name : entryNames(folder)) {
        if (const auto number = numberIn(name, prefix, suffix)) entries.emplace_back(*number, std::move(name));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

std::string existingOrEmpty(const std::string& path)
{
    return exists(path) ? path : std::string();
}

HwmonDevice readDevice(const std::string& folder)
{
    HwmonDevice device;
    device.name = readAttribute(folder + "/name").value_or(std::string());
    for (const auto& [channel, file] : numberedEntries(folder, "temp", "_input")) {
        const std::string base = folder + "/temp" + std::to_string(channel);
        device.temperatures.push_back(
            {channel, readAttribute(base + "_label").value_or(std::string()), folder + "/" + file});
    }
    for (const auto& [channel, file] : numberedEntries(folder, "fan", "_input")) {
        const std::string base = folder + "/fan" + std::to_string(channel);
        device.fans.push_back(
            {channel, folder + "/" + file, existingOrEmpty(base + "_min"), existingOrEmpty(base + "_max")});
    }
    return device;
}

} // namespace

std::vector<HwmonDevice> inventory(const std::string& root)
{
    const std::string classFolder = joined(root, "/sys/class/hwmon");
    std::vector<HwmonDevice> devices;
    for (const auto& [number, name] : numberedEntries(classFolder, "hwmon")) {
        devices.push_back(readDevice(classFolder + "/" + name));
    }
    return devices;
}

std::vector<std::string> thermalZoneTemperatures(const std::string& root, const std::string& type)
{
    std::vector<std::string> paths;
    for (const ThermalZone& zone : ThermalZoneInventory(QFile::decodeName(root.c_str())).list()) {
        std::string temperature = QFile::encodeName(zone.file("temp")).toStdString();
        if (zone.type == QByteArrayView(type) && exists(temperature)) paths.push_back(std::move(temperature));
    }
    return paths;
}

std::vector<std::string> batteryTemperatures(const std::string& root)
{
    std::vector<std::string> paths;
    for (const PowerSupply& battery : PowerSupplyInventory(QFile::decodeName(root.c_str())).list().machineBatteries) {
        std::string temperature = QFile::encodeName(battery.file("temp")).toStdString();
        if (exists(temperature)) paths.push_back(std::move(temperature));
    }
    return paths;
}

std::optional<std::string> readAttribute(const std::string& path)
{
    char buffer[256];
    const std::optional<std::string_view> contents = SmallFile::readKernelFile(path.c_str(), buffer);
    if (!contents) return std::nullopt;
    std::string_view text = contents->substr(0, contents->find('\n'));
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string();
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<int64_t> readInteger(const std::string& path)
{
    const auto text = readAttribute(path);
    if (!text || text->empty()) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

} // namespace orvalis::Hwmon
