/*
 * Tests LinuxEmulatedSmc, which answers four-character controller keys from the hwmon fixtures, by
 * wrapping it in SMC and asking for keys. expectKeys treats a missing expected value as "the key
 * must have no answer" and compares the others within a small tolerance. Further tests run the
 * full Linux path (SensorsReader with no HID source over the emulated controller) to the snapshot
 * the app shows, and probe the port's raw struct-method protocol directly.
 */
#include "app/Sensors/Temperatures/SMC.h"
#include "app/Sensors/Temperatures/SensorsReader.h"
#include "platform/linux/sensors/LinuxEmulatedSmc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Same fixture folder as a std::string, the form the paths take when passed to
// LinuxEmulatedSmc::open here.
std::string fixture(const char* machine)
{
    return std::string(ORVALIS_TEST_FIXTURES_ROOT) + "/hwmon/" + machine;
}

std::unique_ptr<SMC> controllerOver(const std::string& root)
{
    return SMC::open(LinuxEmulatedSmc::open(root));
}

// An expected value of nullopt means the key must not answer.
struct KeyCase {
    const char16_t* key;
    std::optional<double> expected;
};

void expectKeys(SMC& smc, std::initializer_list<KeyCase> cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        const auto value = smc.value(c.key);
        if (!c.expected) {
            EXPECT_EQ(value, std::nullopt);
        } else {
            ASSERT_TRUE(value);
            // The port reports key data as "flt " with 4 bytes, so values such as 30.1 come back
            // as the nearest float; hence the tolerance rather than exact equality.
            EXPECT_NEAR(*value, *c.expected, 1e-4);
        }
    }
}

// The fan keys mirror the hwmon fan listing. F0Mx has no answer because the first fan has no
// maximum. F2Ac has no answer because FNum is 2, so only fans 0 and 1 exist.
TEST(LinuxEmulatedSmc, IntelLaptopWithTwoFans)
{
    auto smc = controllerOver(fixture("intel"));
    ASSERT_NE(smc, nullptr);
    expectKeys(*smc, {
        // The package sensor wins over the package thermal zone (60 °C).
        {u"TC0D", 52},
        // Core ids are sparse on this part: the lowest four answer, "Core 16" does not.
        {u"TC1C", 50}, {u"TC2C", 51}, {u"TC3C", 49}, {u"TC4C", 53},
        {u"TPCD", 48},
        {u"Tm0P", 33},
        // The machine's battery, in tenths of a degree; the mouse's battery is not it.
        {u"TB0T", 30.1},
        // Fans in hwmon order: hwmon3 before hwmon10.
        {u"FNum", 2},
        {u"F0Ac", 1200}, {u"F0Mn", 300}, {u"F0Mx", std::nullopt},
        {u"F1Ac", 2400}, {u"F1Mn", 0}, {u"F1Mx", 5000},
        {u"F2Ac", std::nullopt},
        {u"TC0P", std::nullopt}, {u"TG0D", std::nullopt}, {u"TA0P", std::nullopt},
    });
}

// TC1C has no answer because k10temp reports Tccd1 as a general CPU channel, not as a core.
TEST(LinuxEmulatedSmc, AmdDesktopWithGraphicsCard)
{
    auto smc = controllerOver(fixture("amd"));
    ASSERT_NE(smc, nullptr);
    expectKeys(*smc, {
        {u"TC0D", 65.25},
        {u"TC1C", std::nullopt},
        {u"TG0D", 45},
        {u"FNum", 1},
        {u"F0Ac", 0}, {u"F0Mn", 0}, {u"F0Mx", 3300},
        {u"TB0T", std::nullopt}, {u"TPCD", std::nullopt},
    });
}

TEST(LinuxEmulatedSmc, PackageThermalZoneStandsInWithoutHwmon)
{
    auto smc = controllerOver(fixture("pkgzone"));
    ASSERT_NE(smc, nullptr);
    expectKeys(*smc, {{u"TC0D", 61}, {u"FNum", std::nullopt}});
}

// With no sensor at all, or no root at all, open gives no port rather than an empty one.
TEST(LinuxEmulatedSmc, NothingToAnswerMeansNoController)
{
    EXPECT_EQ(LinuxEmulatedSmc::open(fixture("none")), nullptr);
    EXPECT_EQ(LinuxEmulatedSmc::open("/nonexistent-root"), nullptr);
}

// Values are read from the file at each request. Both unreadable text and a deleted input file
// make the key answer nothing, rather than returning an earlier value.
TEST(LinuxEmulatedSmc, ValuesAreReadLiveAndAVanishedFileFailsTheRead)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString device = root.path() + "/sys/class/hwmon/hwmon0";
    ASSERT_TRUE(QDir().mkpath(device));
    const auto write = [&](const char* name, const char* text) {
        QFile file(device + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("name", "coretemp\n");
    write("temp1_label", "Package id 0\n");
    write("temp1_input", "40000\n");

    auto smc = controllerOver(root.path().toStdString());
    ASSERT_NE(smc, nullptr);
    // Exact comparison works here because 40 and 47.5 are exactly representable as floats.
    EXPECT_EQ(smc->value(u"TC0D"), 40);
    write("temp1_input", "47500\n");
    EXPECT_EQ(smc->value(u"TC0D"), 47.5);
    write("temp1_input", "garbage\n");
    EXPECT_EQ(smc->value(u"TC0D"), std::nullopt);
    ASSERT_TRUE(QFile::remove(device + "/temp1_input"));
    EXPECT_EQ(smc->value(u"TC0D"), std::nullopt);
}

// The whole path the app takes on Linux: no HID source, the controller emulated over hwmon.
SensorsSnapshot readMachine(const char* machine)
{
    return SensorsReader(HIDTemperatures::open(nullptr), controllerOver(fixture(machine))).read();
}

// The expected names are in alphabetical order. socCelsius is 53, the highest of these readings
// (core 4). The second fan has no maximum, which shows up in FanReading as 0. With two fans the
// names are Left and Right; a single fan is just "Fan".
TEST(LinuxSensorsSnapshot, IntelLaptop)
{
    const auto snapshot = readMachine("intel");
    QStringList names;
    for (const auto& reading : snapshot.temperatures) names << reading.name;
    EXPECT_EQ(names, (QStringList{"Battery", "CPU Core 1", "CPU Core 2", "CPU Core 3", "CPU Core 4", "CPU Die",
                                  "Mainboard", "Platform Controller Hub"}));
    EXPECT_EQ(snapshot.cpuCelsius, 52);
    EXPECT_EQ(snapshot.gpuCelsius, std::nullopt);
    EXPECT_EQ(snapshot.socCelsius, 53);
    const QList<FanReading> fans{{0, "Left Fan", 1200, 300, 0}, {1, "Right Fan", 2400, 0, 5000}};
    EXPECT_EQ(snapshot.fans, fans);
}

TEST(LinuxSensorsSnapshot, AmdDesktop)
{
    const auto snapshot = readMachine("amd");
    const QList<TemperatureReading> readings{{"CPU Die", 65.25}, {"GPU Die", 45}};
    EXPECT_EQ(snapshot.temperatures, readings);
    EXPECT_EQ(snapshot.cpuCelsius, 65.25);
    EXPECT_EQ(snapshot.gpuCelsius, 45);
    EXPECT_EQ(snapshot.socCelsius, 65.25);
    EXPECT_EQ(snapshot.fans, (QList<FanReading>{{0, "Fan", 0, 0, 3300}}));
}

TEST(LinuxSensorsSnapshot, MachineWithoutHwmonIsEmpty)
{
    const auto snapshot = readMachine("none");
    EXPECT_TRUE(snapshot.temperatures.isEmpty());
    EXPECT_TRUE(snapshot.fans.isEmpty());
    EXPECT_EQ(snapshot.cpuCelsius, std::nullopt);
    EXPECT_EQ(snapshot.socCelsius, std::nullopt);
}

// Only structSelector is accepted: selector 3 makes the call itself fail. A known selector with an
// unknown command (7) still completes the call, but the reply carries a result other than success.
// readKeyInfo on TG0D describes a 4-byte "flt " value.
TEST(LinuxEmulatedSmc, AnswersOnlyTheControllerProtocol)
{
    auto port = LinuxEmulatedSmc::open(fixture("amd"));
    ASSERT_NE(port, nullptr);
    SmcRecord request;
    request.setKey(*SmcRecord::fourCharCode("TG0D"));
    request.setCommand(SmcRecord::readKeyInfo);
    SmcRecord reply;
    EXPECT_FALSE(port->callStructMethod(3, request, reply));

    ASSERT_TRUE(port->callStructMethod(SmcRecord::structSelector, request, reply));
    EXPECT_EQ(reply.result(), SmcRecord::resultSuccess);
    EXPECT_EQ(reply.dataSize(), 4u);
    EXPECT_EQ(reply.dataType(), *SmcRecord::fourCharCode("flt "));

    request.setCommand(7);
    ASSERT_TRUE(port->callStructMethod(SmcRecord::structSelector, request, reply));
    EXPECT_NE(reply.result(), SmcRecord::resultSuccess);
}

} // namespace
} // namespace orvalis
