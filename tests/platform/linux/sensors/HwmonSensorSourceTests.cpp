/*
 * Tests HwmonSensorSource against fixture trees under the fixtures root's hwmon folder, and
 * against a sysfs-like tree written to a temporary folder during the test. Each source is built
 * from a root path and a FakeClock, and the clock decides when the source lists its devices again
 * (see relistSeconds). Temperature and fan listings are turned into text lines, so one comparison
 * checks every channel, its kind and its order at once. The last test reads the real machine
 * through SensorsReader and checks only that the values are plausible.
 */
#include "app/Sensors/Temperatures/SensorsReader.h"
#include "platform/fake/FakeClock.h"
#include "platform/linux/sensors/HwmonSensorSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using Kind = TemperatureSensor::Kind;

// Builds the fixture folder for one machine, so "intel" gives "<fixtures root>/hwmon/intel".
QString fixture(const char* machine)
{
    return QStringLiteral(ORVALIS_TEST_FIXTURES_ROOT "/hwmon/") + QLatin1String(machine);
}

// Gives each Kind its enumerator spelling so the listing lines read like the enum. The "?" after
// the switch covers a value that matches none of the listed enumerators.
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::cpuPackage: return "cpuPackage";
    case Kind::cpuCore: return "cpuCore";
    case Kind::cpu: return "cpu";
    case Kind::gpu: return "gpu";
    case Kind::drive: return "drive";
    case Kind::wireless: return "wireless";
    case Kind::battery: return "battery";
    case Kind::board: return "board";
    case Kind::other: return "other";
    }
    return "?";
}

// "chip/label kind celsius" per sensor, so a failure shows the whole listing.
QStringList described(const QList<TemperatureSensor>& sensors)
{
    QStringList lines;
    for (const auto& s : sensors)
        lines << QStringLiteral("%1/%2 %3 %4").arg(s.chip, s.label, QLatin1String(kindName(s.kind))).arg(s.celsius);
    return lines;
}

// One "id rpm min max" line per fan, with "-" for a missing bound. For example,
// "nct6798@hwmon3/fan1 1200 300 -" is a fan with a minimum and no maximum.
QStringList described(const QList<Fan>& fans)
{
    QStringList lines;
    for (const auto& f : fans)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(f.id)
                     .arg(f.rpm)
                     .arg(f.minRpm ? QString::number(*f.minRpm) : QStringLiteral("-"))
                     .arg(f.maxRpm ? QString::number(*f.maxRpm) : QStringLiteral("-"));
    return lines;
}

// Each case pairs a fixture machine with its whole expected temperature listing and fan listing,
// in order. The final check shows that a root that does not exist gives an empty listing rather
// than a failure.
TEST(HwmonSensorSource, ListsEveryChannelWithItsKindInHwmonOrder)
{
    struct Case {
        const char* machine;
        QStringList temperatures;
        QStringList fans;
    };
    const Case cases[] = {
        {"intel",
         {
             "acpitz/ board 27.8",
             "pch_cannonlake/ board 48",
             // Every core, sparse ids and all; the package thermal zone (60 °C) is hwmon's twin.
             "coretemp/Package id 0 cpuPackage 52",
             "coretemp/Core 0 cpuCore 50",
             "coretemp/Core 4 cpuCore 51",
             "coretemp/Core 8 cpuCore 49",
             "coretemp/Core 12 cpuCore 53",
             "coretemp/Core 16 cpuCore 47",
             "nct6798/SYSTIN board 33",
             // The machine's battery in tenths of a degree; the mouse's battery is not listed.
             "BAT0/ battery 30.1",
         },
         // hwmon3 before hwmon10; devices without a "device" link are known by their hwmon entry.
         {"nct6798@hwmon3/fan1 1200 300 -", "thinkpad@hwmon10/fan1 2400 0 5000"}},
        {"amd",
         {
             "amdgpu/edge gpu 45",
             "amdgpu/junction gpu 50",
             // Without a Tdie channel, Tctl is the package figure.
             "k10temp/Tctl cpuPackage 65.25",
             "k10temp/Tccd1 cpu 60",
             "nvme/Composite drive 38",
         },
         {"amdgpu@hwmon0/fan1 0 0 3300"}},
        // No hwmon temperature at all: the thermal zones stand in.
        {"pkgzone", {"acpitz/ board 40", "x86_pkg_temp/ cpuPackage 61"}, {}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        // A fresh clock and source for each case, so no kept listing carries over from one machine
        // to the next.
        FakeClock clock;
        HwmonSensorSource source(fixture(c.machine), clock);
        EXPECT_EQ(described(source.temperatures()), c.temperatures);
        EXPECT_EQ(described(source.fans()), c.fans);
    }
    FakeClock clock;
    EXPECT_TRUE(HwmonSensorSource(QStringLiteral("/nonexistent-root"), clock).temperatures().isEmpty());
}

// Ids take the form "name@device/channel", built from the physical device. Two chips with the same
// name therefore stay apart, and the 27 ids must be distinct: removeDuplicates returns how many it
// dropped, so 0 means none were repeated.
TEST(HwmonSensorSource, DevicesAreKnownByTheirPhysicalDevice)
{
    FakeClock clock;
    HwmonSensorSource source(fixture("workstation"), clock);
    const auto sensors = source.temperatures();
    ASSERT_EQ(sensors.size(), 27);
    QStringList ids;
    for (const auto& s : sensors) ids << s.id;
    for (const char* id : {"nvme@nvme0/temp3", "amdgpu@0000:03:00.0/temp1", "coretemp@coretemp.0/temp17",
                           "iwlwifi_1@0000:00:14.3/temp1", "nouveau@0000:0b:00.0/temp1", "nct6798@nct6775.656/temp2"})
        EXPECT_TRUE(ids.contains(QLatin1String(id))) << id;
    EXPECT_EQ(ids.removeDuplicates(), 0);
    QStringList fanDevices;
    for (const auto& f : source.fans()) fanDevices << f.device;
    // The nct6798 device appears twice because it drives two fans. Each fan reports the same
    // device string.
    EXPECT_EQ(fanDevices, (QStringList{"amdgpu@0000:03:00.0", "nouveau@0000:0b:00.0", "nct6798@nct6775.656",
                                       "nct6798@nct6775.656"}));
}

// Writes files below <temporary folder>/sys/class/hwmon, so a source given dir.path() as its root
// finds them. An ASSERT inside these void helpers ends only the helper, not the calling test.
class Tree {
public:
    void write(const QString& file, const char* text)
    {
        const QString path = dir.path() + QStringLiteral("/sys/class/hwmon/") + file;
        // Creates the parent folders first; for "hwmon1/name" that is the hwmon1 folder.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }
    void remove(const QString& device)
    {
        ASSERT_TRUE(QDir(dir.path() + QStringLiteral("/sys/class/hwmon/") + device).removeRecursively());
    }

    QTemporaryDir dir;
};

// Only the temperatures, in listing order, for compact comparisons.
QList<double> values(SensorSource& source)
{
    QList<double> list;
    for (const auto& s : source.temperatures()) list << s.celsius;
    return list;
}

// Sensor inputs are in millidegrees: "47500" reads as 47.5. Changed values show up on the next
// read without relisting. New devices appear only once the clock reaches relistSeconds, while
// removed ones vanish at once.
TEST(HwmonSensorSource, ReadsLiveAndFollowsDevicesThatComeAndGo)
{
    Tree tree;
    ASSERT_TRUE(tree.dir.isValid());
    tree.write(QStringLiteral("hwmon0/name"), "coretemp\n");
    tree.write(QStringLiteral("hwmon0/temp1_label"), "Package id 0\n");
    tree.write(QStringLiteral("hwmon0/temp1_input"), "40000\n");
    FakeClock clock;
    HwmonSensorSource source(tree.dir.path(), clock);
    EXPECT_EQ(values(source), QList<double>{40});

    tree.write(QStringLiteral("hwmon0/temp1_input"), "47500\n");
    EXPECT_EQ(values(source), QList<double>{47.5});
    // A sensor that cannot answer now is left out of this read only.
    tree.write(QStringLiteral("hwmon0/temp1_input"), "garbage\n");
    EXPECT_TRUE(values(source).isEmpty());
    // Puts a valid reading back so the later checks on the kept listing see 41.
    tree.write(QStringLiteral("hwmon0/temp1_input"), "41000\n");

    // A drive whose module loads later: the kept listing does not see it yet, the next one does.
    tree.write(QStringLiteral("hwmon1/name"), "drivetemp\n");
    tree.write(QStringLiteral("hwmon1/temp1_input"), "35000\n");
    tree.write(QStringLiteral("hwmon1/fan1_input"), "700\n");
    // One second short of relistSeconds, the source still uses the listing it kept, so the
    // drivetemp device and its fan stay unseen.
    clock.advance(HwmonSensorSource::relistSeconds - 1);
    EXPECT_EQ(values(source), QList<double>{41});
    EXPECT_TRUE(source.fans().isEmpty());
    clock.advance(1);
    // The new device is listed after hwmon0, so its 35 follows 41.
    EXPECT_EQ(values(source), (QList<double>{41, 35}));
    EXPECT_EQ(source.fans().size(), 1);

    // A device that goes is dropped at once, and what stays is still read.
    tree.remove(QStringLiteral("hwmon0"));
    // The clock has not moved since the relist, so dropping hwmon0 does not wait for the next
    // listing.
    EXPECT_EQ(values(source), QList<double>{35});
}

// Reads the real machine root "/", so it only checks bounds. Each temperature must lie in (0,
// 150], each fan rpm must be at least 0, and socCelsius must be present exactly when any
// temperature was read.
TEST(HwmonSensorSource, TheMachineReaderRunsAndReportsPlausibleValues)
{
    FakeClock clock;
    SensorsReader reader(std::make_unique<HwmonSensorSource>(QStringLiteral("/"), clock));
    const auto snapshot = reader.read();
    for (const auto& reading : snapshot.temperatures) {
        EXPECT_GT(reading.celsius, 0) << reading.name.toStdString();
        EXPECT_LE(reading.celsius, 150) << reading.name.toStdString();
    }
    for (const auto& fan : snapshot.fans) EXPECT_GE(fan.rpm, 0);
    EXPECT_EQ(snapshot.socCelsius.has_value(), !snapshot.temperatures.isEmpty());
}

} // namespace
} // namespace orvalis
