/*
 * Emulates a management controller on Linux by mapping four-character keys to the files that
 * answer them. KeyMapBuilder, run once by open, scans hwmon devices, battery temperatures and
 * thermal zones under a root and gives each key a Source: a file path with a divisor, or a
 * constant when the path is empty. callStructMethod answers only the struct selector. For any
 * mapped key, the key-info command reports a 4-byte float type. The read-bytes command reads the
 * file through read and writes the float into the output record. An unmapped key, or a file that
 * cannot be read, leaves the result at key-not-found.
 */
#include "platform/linux/sensors/LinuxEmulatedSmc.h"

#include "platform/linux/sensors/HwmonInventory.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace orvalis {

namespace {

constexpr double millidegrees = 1000;
constexpr double tenthsOfDegree = 10;
// Sets the most core keys made: TC1C through TC4C.
constexpr int coreKeys = 4;
// Fan keys carry the index as one digit.
constexpr int maxFanKeys = 10;

uint32_t keyCode(const std::string& key)
{
    // Every key built here has four characters; with one fan digit, count 3 gives "F3Mn".
    return *SmcRecord::fourCharCode(key);
}

const HwmonTemperature* labelled(const HwmonDevice& device, std::string_view label)
{
    for (const auto& temperature : device.temperatures) {
        // The first match wins; the pointer points into devices_, which the builder never changes
        // after construction.
        if (temperature.label == label) return &temperature;
    }
    return nullptr;
}

const HwmonTemperature* channel(const HwmonDevice& device, int number)
{
    for (const auto& temperature : device.temperatures) {
        if (temperature.channel == number) return &temperature;
    }
    return nullptr;
}

// "Core 12" → 12.
std::optional<int> coreNumber(std::string_view label)
{
    constexpr std::string_view prefix = "Core ";
    if (!label.starts_with(prefix) || label.size() == prefix.size()) return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(label.data() + prefix.size(), label.data() + label.size(), number);
    // Trailing text is rejected, so "Core 3a" or "Core 12 " give no number.
    if (error != std::errc() || end != label.data() + label.size()) return std::nullopt;
    return number;
}

class KeyMapBuilder {
public:
    // The hwmon devices are read once here, and every mapping step searches this same list.
    explicit KeyMapBuilder(const std::string& root) : root_(root), devices_(Hwmon::inventory(root)) {}

    QHash<uint32_t, LinuxEmulatedSmc::Source> build()
    {
        mapProcessor();
        mapGraphics();
        mapFirst("TPCD", [](const HwmonDevice& d) {
            // A pch_ device without channel 1 gives nullptr, so mapFirst moves on to the next
            // device.
            return d.name.starts_with("pch_") ? channel(d, 1) : nullptr;
        });
        mapFirst("Tm0P", [](const HwmonDevice& d) { return labelled(d, "SYSTIN"); });
        // Only the first battery is mapped, in tenths of a degree.
        if (const auto batteries = Hwmon::batteryTemperatures(root_); !batteries.empty())
            add("TB0T", batteries.front(), tenthsOfDegree);
        mapFans();
        return std::move(keys_);
    }

private:
    bool add(const std::string& key, const std::string& path, double divisor)
    {
        keys_.insert(keyCode(key), {path, divisor, 0});
        // Returning true lets add end an || chain in mapDie and mapPackageZone.
        return true;
    }

    bool mapPackageZone()
    {
        const auto zones = Hwmon::thermalZoneTemperatures(root_, "x86_pkg_temp");
        // The x86_pkg_temp thermal zone is the last fallback for the die temperature.
        return !zones.empty() && add("TC0D", zones.front(), millidegrees);
    }

    template <class Pick>
    bool mapFirst(const std::string& key, Pick pick)
    {
        for (const auto& device : devices_) {
            if (const HwmonTemperature* temperature = pick(device)) {
                add(key, temperature->inputPath, millidegrees);
                return true;
            }
        }
        return false;
    }

    void mapProcessor()
    {
        const HwmonDevice* package = nullptr;
        for (const auto& device : devices_) {
            // The first coretemp device with a "Package id 0" channel is used; package stays null
            // if none has one.
            if (device.name == "coretemp" && labelled(device, "Package id 0")) {
                package = &device;
                break;
            }
        }
        mapDie(package);
        mapCores(package);
    }

    // The first source that exists answers the die temperature.
    bool mapDie(const HwmonDevice* package)
    {
        // The || chain stops at the first source that maps: Intel package, AMD Tdie, AMD Tctl,
        // cpu_thermal channel 1, then the package zone. The label lookup cannot fail here because
        // mapProcessor chose the device for having it.
        return (package && add("TC0D", labelled(*package, "Package id 0")->inputPath, millidegrees))
            || mapFirst("TC0D", [](const HwmonDevice& d) { return amdProcessorLabel(d, "Tdie"); })
            || mapFirst("TC0D", [](const HwmonDevice& d) { return amdProcessorLabel(d, "Tctl"); })
            || mapFirst("TC0D", [](const HwmonDevice& d) { return d.name == "cpu_thermal" ? channel(d, 1) : nullptr; })
            || mapPackageZone();
    }

    void mapCores(const HwmonDevice* package)
    {
        // Core ids can be sparse (0, 4, 8, ... on hybrid parts): take the lowest four.
        const HwmonDevice* cores = package;
        for (const auto& device : devices_) {
            // Without a package device, the first coretemp device is used; the !cores test keeps
            // it from being replaced by a later one.
            if (!cores && device.name == "coretemp") cores = &device;
        }
        if (!cores) return;
        std::vector<std::pair<int, const HwmonTemperature*>> numbered;
        for (const auto& temperature : cores->temperatures) {
            if (const auto number = coreNumber(temperature.label)) numbered.emplace_back(*number, &temperature);
        }
        // Pairs sort by core number first. With cores 0, 4, 8, 12 and 16, the keys TC1C to TC4C go
        // to cores 0, 4, 8 and 12.
        std::sort(numbered.begin(), numbered.end());
        for (int i = 0; i < std::min<int>(coreKeys, int(numbered.size())); ++i)
            add("TC" + std::to_string(i + 1) + "C", numbered[size_t(i)].second->inputPath, millidegrees);
    }

    static const HwmonTemperature* amdProcessorLabel(const HwmonDevice& device, std::string_view label)
    {
        return device.name == "k10temp" || device.name == "zenpower" ? labelled(device, label) : nullptr;
    }

    void mapGraphics()
    {
        mapFirst("TG0D", [](const HwmonDevice& d) -> const HwmonTemperature* {
            // amdgpu is read from its "edge" channel; nouveau and radeon from channel 1.
            if (d.name == "amdgpu") return labelled(d, "edge");
            if (d.name == "nouveau" || d.name == "radeon") return channel(d, 1);
            return nullptr;
        });
    }

    void mapFans()
    {
        int count = 0;
        for (const auto& device : devices_) {
            for (const auto& fan : device.fans) {
                if (count < maxFanKeys) {
                    const std::string prefix = "F" + std::to_string(count);
                    add(prefix + "Ac", fan.inputPath, 1);
                    if (!fan.minPath.empty()) add(prefix + "Mn", fan.minPath, 1);
                    if (!fan.maxPath.empty()) add(prefix + "Mx", fan.maxPath, 1);
                }
                // Every fan is counted, including those past the tenth that get no keys, so 12
                // fans give keys F0 to F9 while FNum reports 12.
                ++count;
            }
        }
        // FNum has no file: an empty path makes read return the stored count.
        if (count > 0) keys_.insert(keyCode("FNum"), {std::string(), 1, double(count)});
    }

    std::string root_;
    std::vector<HwmonDevice> devices_;
    QHash<uint32_t, LinuxEmulatedSmc::Source> keys_;
};

const uint32_t floatType = *SmcRecord::fourCharCode("flt ");

} // namespace

std::unique_ptr<LinuxEmulatedSmc> LinuxEmulatedSmc::open(const std::string& root)
{
    KeyMapBuilder builder(root);
    auto keys = builder.build();
    // With no key mapped, there is no port at all.
    if (keys.isEmpty()) return nullptr;
    return std::unique_ptr<LinuxEmulatedSmc>(new LinuxEmulatedSmc(std::move(keys)));
}

bool LinuxEmulatedSmc::callStructMethod(uint32_t selector, const SmcRecord& input, SmcRecord& output)
{
    // Any other selector is refused and leaves output untouched.
    if (selector != SmcRecord::structSelector) return false;
    output = SmcRecord();
    output.setKey(input.key());
    output.setCommand(input.command());
    // The reply echoes key and command and starts as key-not-found, which stands for an unmapped
    // key, an unreadable file or an unknown command.
    output.setResult(SmcRecord::resultKeyNotFound);

    const auto source = keys_.constFind(input.key());
    if (source == keys_.cend()) return true;
    // Key information does not touch the file, so a sensor that cannot be read still reports its
    // type.
    if (input.command() == SmcRecord::readKeyInfo) {
        output.setDataSize(sizeof(float));
        output.setDataType(floatType);
        output.setResult(SmcRecord::resultSuccess);
    } else if (input.command() == SmcRecord::readKeyBytes) {
        const auto value = read(*source);
        if (!value) return true;
        const auto raw = std::bit_cast<uint32_t>(*value);
        auto bytes = output.value();
        // Bytes go least significant first: 1.0f is 0x3F800000 and is written as 00 00 80 3F.
        for (std::size_t i = 0; i < sizeof raw; ++i) bytes[i] = uint8_t(raw >> (8 * i));
        output.setDataSize(sizeof(float));
        output.setDataType(floatType);
        output.setResult(SmcRecord::resultSuccess);
    }
    return true;
}

std::optional<float> LinuxEmulatedSmc::read(const Source& source) const
{
    if (source.path.empty()) return float(source.constant);
    const auto raw = Hwmon::readInteger(source.path);
    if (!raw) return std::nullopt;
    // A hwmon file reading 52000 with divisor 1000 gives 52.0; a fan reading 1200 with divisor 1
    // gives 1200.0.
    return float(double(*raw) / source.divisor);
}

} // namespace orvalis
