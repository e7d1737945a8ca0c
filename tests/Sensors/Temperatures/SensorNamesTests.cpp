/*
 * Checks SensorNames::of, which turns raw temperature sensors and fans into display names. The
 * helpers take the driver as the device name up to the '@', so devices sharing a driver but
 * differing after it count as separate chips. Temperature names depend on kind, label and how many
 * devices of a family exist. Fan names also depend on the graphics sensors passed alongside.
 */
#include "app/Sensors/Temperatures/SensorNames.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using Kind = TemperatureSensor::Kind;

TemperatureSensor sensor(const char* device, Kind kind, const char* label = "")
{
    const QString deviceName = QLatin1String(device);
    return {deviceName + QLatin1String("/") + QLatin1String(label), deviceName.section(QLatin1Char('@'), 0, 0),
            deviceName, QLatin1String(label), kind, 50};
}

Fan fan(const char* device, const char* label = "")
{
    return {QLatin1String(device) + QLatin1String("/fan"), QLatin1String(device), QLatin1String(label), 1000, {}, {}};
}

TEST(SensorNames, NamesTemperaturesByWhatTheyMeasure)
{
    struct Case {
        const char* what;
        QList<TemperatureSensor> sensors;
        QStringList names;
    };
    // Core labels such as Core 8 are ignored; cores are numbered 1, 2 in list order, and a lone
    // package is named Die. GPU numbering spans drivers, here amdgpu and nouveau. A lone drive,
    // Wi-Fi card or battery keeps a bare name, and a label's first letter is capitalised.
    const Case cases[] = {
        {"one processor: cores numbered by position, whatever their ids",
         {sensor("cpu@0", Kind::cpuPackage, "Package id 0"), sensor("cpu@0", Kind::cpuCore, "Core 0"),
          sensor("cpu@0", Kind::cpuCore, "Core 8"), sensor("cpu@0", Kind::cpu, "tccd1")},
         {"CPU Die", "CPU Core 1", "CPU Core 2", "CPU Tccd1"}},
        {"two processor packages",
         {sensor("coretemp@0", Kind::cpuPackage), sensor("coretemp@0", Kind::cpuCore),
          sensor("coretemp@1", Kind::cpuPackage), sensor("coretemp@1", Kind::cpuCore)},
         {"CPU 1 Die", "CPU 1 Core 1", "CPU 2 Die", "CPU 2 Core 1"}},
        {"devices of one family are numbered, a lone one is not",
         {sensor("amdgpu@a", Kind::gpu, "edge"), sensor("nouveau@b", Kind::gpu), sensor("nvme@n", Kind::drive),
          sensor("iwlwifi_1@w", Kind::wireless), sensor("BAT0@p", Kind::battery)},
         {"GPU 1 Edge", "GPU 2", "Drive", "Wi-Fi", "Battery"}},
        {"unlabelled channels of one device, other chips by their driver's name",
         {sensor("pch@p", Kind::board), sensor("pch@p", Kind::board), sensor("acme@x", Kind::other, "hot spot")},
         {"Mainboard Sensor 1", "Mainboard Sensor 2", "acme Hot spot"}},
        {"names stay unique",
         {sensor("nvme@a", Kind::drive, "Composite"), sensor("nvme@a", Kind::drive, "Composite")},
         {"Drive Composite", "Drive Composite 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No fans are passed, so only the temperature list is checked. A repeated name gets a 2
        // appended, as in Drive Composite 2.
        EXPECT_EQ(SensorNames::of(c.sensors, {}).temperatures, c.names);
    }
}

TEST(SensorNames, NamesFansByTheirDeviceOrPosition)
{
    struct Case {
        const char* what;
        QList<Fan> fans;
        QStringList names;
    };
    const QList<TemperatureSensor> graphics{sensor("amdgpu@a", Kind::gpu, "edge"), sensor("amdgpu@b", Kind::gpu)};
    // Fans on amdgpu@a and amdgpu@b take the GPU number those devices have in graphics. The
    // remaining ordinary fan is counted apart from them and is alone, so it gets a bare Fan.
    // Labelled fans still take up a position: after Pump, the next fan is Fan 2.
    const Case cases[] = {
        {"a lone fan", {fan("nct@m")}, {"Fan"}},
        {"several", {fan("nct@m"), fan("nct@m"), fan("thinkpad@t")}, {"Fan 1", "Fan 2", "Fan 3"}},
        {"graphics cards' fans are theirs, the others count on their own",
         {fan("amdgpu@a"), fan("nct@m"), fan("amdgpu@b")}, {"GPU 1 Fan", "Fan", "GPU 2 Fan"}},
        {"a fan's own label", {fan("nct@m", "pump"), fan("nct@m")}, {"Pump", "Fan 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SensorNames::of(graphics, c.fans).fans, c.names);
    }
}

} // namespace
} // namespace orvalis
