/*
 * Checks the sensors page in two layers: the free text helpers that turn readings into labels,
 * tints and fractions, and a SensorsView bound to the model of a test::ModelRig. Readings reach
 * the view only as Tick objects applied to that model, built by the fixture's applySensors. One
 * test reads a copied hwmon fixture tree through HwmonSensorSource and SensorsReader, and advances
 * the rig clock so a sensor added mid-test is picked up. The last test builds its own AppModel
 * with a thermal source that reports throttling once, to show the view displays the state the
 * model kept instead of reading the source again.
 */
#include "app/Sensors/Temperatures/SensorsReader.h"
#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/ToneLabel.h"
#include "app/UI/Sensors/SensorRows.h"
#include "app/UI/Sensors/SensorsTexts.h"
#include "app/UI/Sensors/SensorsView.h"
#include "platform/linux/sensors/HwmonSensorSource.h"
#include "tests/Model/ModelRig.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>

namespace orvalis {
namespace {

// NaN and infinity stand for readings that are not finite; the cases below expect a dash and no
// tint for both.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The text truncates but the tint compares the raw value with strict thresholds: 75.0 gets no tint
// and 75.1 turns orange, 90.0 stays orange, and 90.5 is shown as "90°" yet tinted red.
TEST(SensorsTexts, TemperaturesAreTruncatedAndTintedAbove75And90)
{
    struct Case {
        std::optional<double> celsius;
        QString text;
        std::optional<Style::NamedColor> tint;
    };
    using Style::NamedColor;
    const Case cases[] = {
        {std::nullopt, QStringLiteral("\u2013"), std::nullopt},
        {nan, QStringLiteral("\u2013"), std::nullopt},
        {inf, QStringLiteral("\u2013"), std::nullopt},
        {54.9, QStringLiteral("54\u00B0"), std::nullopt},
        {75.0, QStringLiteral("75\u00B0"), std::nullopt},
        {75.1, QStringLiteral("75\u00B0"), NamedColor::orange},
        {76, QStringLiteral("76\u00B0"), NamedColor::orange},
        {90.0, QStringLiteral("90\u00B0"), NamedColor::orange},
        {90.5, QStringLiteral("90\u00B0"), NamedColor::red},
        {91, QStringLiteral("91\u00B0"), NamedColor::red},
    };
    for (const Case& c : cases) {
        // A missing reading is printed as -1 in the failure message so the empty case can be told
        // apart.
        EXPECT_EQ(temperatureText(c.celsius), c.text) << c.celsius.value_or(-1);
        EXPECT_EQ(temperatureTint(c.celsius), c.tint) << c.celsius.value_or(-1);
    }
}

// Prefixes match case-sensitively, so "PMU TDIE" is left alone; a trailing number becomes a
// separate word ("tdie7" gives "CPU die 7"), and unknown names pass through unchanged.
TEST(SensorsTexts, FriendlyNamesReplaceKnownPrefixesOnly)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("PMU tdie"), QStringLiteral("CPU die")},
        {QStringLiteral("PMU tdie7"), QStringLiteral("CPU die 7")},
        {QStringLiteral("pACC MTR Temp Sensor3"), QStringLiteral("Performance core 3")},
        {QStringLiteral("eACC MTR Temp Sensor0"), QStringLiteral("Efficiency core 0")},
        {QStringLiteral("GPU MTR Temp Sensor1"), QStringLiteral("GPU 1")},
        {QStringLiteral("gas gauge battery"), QStringLiteral("Battery")},
        {QStringLiteral("NAND CH0 temp"), QStringLiteral("SSD")},
        {QStringLiteral("PMU TDIE"), QStringLiteral("PMU TDIE")},
        {QStringLiteral("Package id 0"), QStringLiteral("Package id 0")},
    };
    for (const auto& [raw, label] : cases) EXPECT_EQ(friendlyName(raw), label) << raw.toStdString();
}

TEST(SensorsTexts, FansAndThermalStates)
{
    EXPECT_EQ(fanSpeedText(0), QStringLiteral("Off"));
    // Speeds are truncated to whole rpm, so 2180.7 shows as 2180, and only an exact 0 reads "Off".
    EXPECT_EQ(fanSpeedText(2180.7), QStringLiteral("2180 rpm"));
    EXPECT_EQ(fanSpeedText(nan), QStringLiteral("\u2013"));
    EXPECT_EQ(fanSpeedText(inf), QStringLiteral("\u2013"));
    // The fraction is the third value over the last one, 3000 / 6000 = 0.5; the 1000 in between
    // does not shift it, which would have given 0.4.
    EXPECT_EQ(fanFraction({0, "Left", 3000, 1000, 6000}), 0.5);
    // A zero last value yields 0 rather than a division by zero, and a NaN speed also yields 0.
    EXPECT_EQ(fanFraction({0, "Left", 3000, 1000, 0}), 0) << "no maximum";
    EXPECT_EQ(fanFraction({0, "Left", nan, 1000, 6000}), 0);
    EXPECT_FALSE(fanTurns(0));
    EXPECT_FALSE(fanTurns(nan));

    EXPECT_EQ(thermalStateText(ThermalState::nominal), QStringLiteral("Normal"));
    EXPECT_EQ(thermalStateText(ThermalState::fair), QStringLiteral("Warm"));
    EXPECT_EQ(thermalStateText(ThermalState::serious), QStringLiteral("Throttling"));
    EXPECT_EQ(thermalStateText(ThermalState::critical), QStringLiteral("Critical"));

    // The battery colour changes at 20: 19 is red and 20 is already green.
    EXPECT_EQ(deviceBatteryColor(19), Style::NamedColor::red);
    EXPECT_EQ(deviceBatteryColor(20), Style::NamedColor::green);
}

// Turns animations off for every test in this fixture before the test body builds any view.
class SensorsViewTest : public testing::Test {
protected:
    SensorsViewTest() { Animations::setEnabled(false); }

    // Wraps sensor readings in a Tick with an empty system snapshot stamped with the rig clock's
    // current time, then applies it to the model. The device list defaults to empty, so a call
    // without it clears the peripherals shown.
    void applySensors(const SensorsSnapshot& sensors, QList<PeripheralBattery> devices = {})
    {
        Tick tick;
        tick.snapshot = SystemSnapshot::empty(rig.machine.clock.now());
        tick.sensors = sensors;
        tick.peripherals = std::move(devices);
        rig.model->apply(tick);
    }

    test::ModelRig rig;
};

// With no tick applied yet, the tiles show dashes in the ordinary text colour, the GPU tile is
// hidden, each list shows its placeholder label, and the thermal tile reads "Normal".
TEST_F(SensorsViewTest, BeforeTheFirstReadShowsDashesAndEmptyCards)
{
    SensorsView view(*rig.model);
    EXPECT_EQ(view.cpuTile()->content().value, QStringLiteral("\u2013"));
    EXPECT_EQ(view.cpuTile()->content().tint, Style::primaryText(view.palette()));
    EXPECT_EQ(view.hottestTile()->content().value, QStringLiteral("\u2013"));
    EXPECT_TRUE(view.gpuTile()->isHidden());
    EXPECT_FALSE(view.noFansLabel()->isHidden());
    EXPECT_EQ(view.noFansLabel()->text(), QStringLiteral("No fan speeds are reported."));
    EXPECT_FALSE(view.noDevicesLabel()->isHidden());
    EXPECT_TRUE(view.sensorCells().isEmpty());
    EXPECT_FALSE(view.noSensorsLabel()->isHidden());
    EXPECT_EQ(view.thermalTile()->content().value, QStringLiteral("Normal"));
}

TEST_F(SensorsViewTest, ShowsReadingsAndSpinsOnlyTurningFansOnScreen)
{
    SensorsView view(*rig.model);
    view.resize(800, 600);
    view.show();
    SensorsSnapshot sensors;
    // 91 is above the red threshold, which the CPU tile tint check below relies on.
    sensors.cpuCelsius = 91;
    sensors.gpuCelsius = 60;
    sensors.socCelsius = 92;
    // The first fan gives a meter of 2400 / 6000 = 0.4 and must spin; the second is at 0, so it
    // reads "Off" and must not spin.
    sensors.fans = {{0, QStringLiteral("Left"), 2400, 1200, 6000}, {1, QStringLiteral("Right"), 0, 1200, 6000}};
    // The first cell is expected to carry the friendly name "CPU die 3" and the truncated value
    // "61°".
    sensors.temperatures = {{QStringLiteral("PMU tdie3"), 61.2}, {QStringLiteral("nvme"), 40}};
    // The thermal state follows the pass that scores the machine.
    rig.thermal.state = ThermalState::critical;
    applySensors(sensors, {{QStringLiteral("Mouse"), 19, PeripheralBattery::Kind::mouse}});
    applySensors(sensors, {{QStringLiteral("Mouse"), 19, PeripheralBattery::Kind::mouse}});
    // Rows added to a page on screen show once the event loop has run.
    QCoreApplication::processEvents();

    EXPECT_EQ(view.cpuTile()->content().tint, Style::color(Style::NamedColor::red, view.palette()));
    EXPECT_FALSE(view.gpuTile()->isHidden());
    EXPECT_EQ(view.gpuTile()->content().value, QStringLiteral("60\u00B0"));
    EXPECT_EQ(view.thermalTile()->content().value, QStringLiteral("Critical"));
    EXPECT_TRUE(view.noFansLabel()->isHidden());
    ASSERT_EQ(view.fanRows().size(), 2);
    EXPECT_EQ(view.fanRows()[0]->speedLabel()->text(), QStringLiteral("2400 rpm"));
    EXPECT_EQ(view.fanRows()[0]->meter()->fraction(), 0.4);
    EXPECT_EQ(view.fanRows()[1]->speedLabel()->text(), QStringLiteral("Off"));
    ASSERT_EQ(view.deviceRows().size(), 1);
    ASSERT_EQ(view.sensorCells().size(), 2);
    EXPECT_TRUE(view.noSensorsLabel()->isHidden());
    EXPECT_EQ(view.sensorCells()[0]->nameLabel()->text(), QStringLiteral("CPU die 3"));
    EXPECT_EQ(view.sensorCells()[0]->valueLabel()->text(), QStringLiteral("61\u00B0"));

    // Glyphs spin only while their view is shown: hiding stops the turning fan and showing it
    // again restarts it.
    EXPECT_TRUE(view.fanRows()[0]->glyph()->isSpinning());
    EXPECT_FALSE(view.fanRows()[1]->glyph()->isSpinning());
    view.hide();
    EXPECT_FALSE(view.fanRows()[0]->glyph()->isSpinning());
    view.show();
    EXPECT_TRUE(view.fanRows()[0]->glyph()->isSpinning());

    // The same fans at a new speed keep their rows; a fan that stops stops turning.
    FanRow* first = view.fanRows()[0];
    sensors.fans[0].rpm = 0;
    applySensors(sensors);
    EXPECT_EQ(view.fanRows()[0], first);
    EXPECT_FALSE(first->glyph()->isSpinning());
}

// Collects the name of each sensor cell in the order the view lists them.
QStringList cellNames(const SensorsView& view)
{
    QStringList names;
    for (const SensorCell* cell : view.sensorCells()) names << cell->nameLabel()->text();
    return names;
}

// A desktop with a 16-core processor, an NVMe drive, a Wi-Fi card, two graphics cards with fans
// and a mainboard chip with two case fans, read from its sysfs tree as the app reads a machine.
TEST_F(SensorsViewTest, ShowsEverySensorOfTheMachineIncludingOnesThatAppearLater)
{
    namespace fs = std::filesystem;
    // The fixture is copied into a temporary directory so the test can add a hwmon entry without
    // changing the fixture. Copying with copy_symlinks keeps links in the tree as links rather
    // than copying their targets.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path tree = root.path().toStdString();
    fs::copy(ORVALIS_TEST_FIXTURES_ROOT "/hwmon/workstation", tree,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The source reads with the rig clock, so advancing that clock is what lets it list the tree
    // again later.
    SensorsReader reader(std::make_unique<HwmonSensorSource>(root.path(), rig.machine.clock));
    SensorsView view(*rig.model);
    applySensors(reader.read());

    // Cores are expected in numeric order, Core 1 to Core 16, and not in text order, which would
    // put "CPU Core 10" before "CPU Core 2".
    QStringList expected;
    for (int core = 1; core <= 16; ++core) expected << QStringLiteral("CPU Core %1").arg(core);
    expected << "CPU Die"
             << "Drive Composite" << "Drive Sensor 1" << "Drive Sensor 2"
             << "GPU 1 Edge" << "GPU 1 Junction" << "GPU 1 Mem" << "GPU 2"
             << "Mainboard CPUTIN" << "Mainboard SYSTIN"
             << "Wi-Fi";
    EXPECT_EQ(cellNames(view), expected);
    EXPECT_EQ(view.cpuTile()->content().value, QStringLiteral("52\u00B0"));
    EXPECT_EQ(view.gpuTile()->content().value, QStringLiteral("45\u00B0"));
    QStringList fans;
    for (const FanRow* row : view.fanRows()) fans << row->fan().name + QLatin1Char(' ') + row->speedLabel()->text();
    // Fans are expected with the graphics cards' fans first and then the mainboard's, each paired
    // with its speed text.
    EXPECT_EQ(fans, (QStringList{"GPU 1 Fan 850 rpm", "GPU 2 Fan Off", "Fan 1 900 rpm", "Fan 2 1100 rpm"}));

    // A USB drive plugged in while the app runs shows within a minute.
    const fs::path drive = tree / "sys/class/hwmon/hwmon11";
    // hwmon temperature inputs are in millidegrees Celsius, so 36000 is a 36° drive.
    fs::create_directories(drive);
    std::ofstream(drive / "name") << "drivetemp\n";
    std::ofstream(drive / "temp1_input") << "36000\n";
    // Moving the clock on by the relist interval makes the next read list the hwmon directories
    // again and find hwmon11.
    rig.machine.clock.advance(HwmonSensorSource::relistSeconds);
    applySensors(reader.read());
    EXPECT_EQ(view.sensorCells().size(), expected.size() + 1);
    // The new drive is expected to be named "Drive 2" next to the drive already in the tree.
    EXPECT_TRUE(cellNames(view).contains(QStringLiteral("Drive 2")));
}

// Reports throttling once, the way a rising throttle counter is reported: to the next reader only.
class OneShotThrottle final : public ThermalStateSource {
public:
    // Every call is counted. The first call returns serious, and exchange leaves nominal behind
    // for every later call. Both fields are mutable because the override is const.
    ThermalState thermalState() const override
    {
        ++reads;
        return std::exchange(pending, ThermalState::nominal);
    }
    mutable ThermalState pending = ThermalState::serious;
    mutable int reads = 0;
};

// Two ticks read the source only once, and that read got the one throttling report. refresh must
// show it from the model; a second read would return nominal and the tile would say "Normal".
TEST(SensorsViewThermal, ShowsTheStateTheReportSawWithoutTakingAReadingOfItsOwn)
{
    test::ModelRig rig;
    OneShotThrottle throttle;
    AppModel::Environment env;
    env.settings = &rig.settings;
    env.clock = &rig.machine.clock;
    env.mainExecutor = &rig.main;
    env.historyPath = rig.dir.filePath(QStringLiteral("thermal.sqlite"));
    // Each timer the model asks for is a test::HandTimer over the given queue and handler.
    env.timer = [](SerialQueue& queue, std::function<void()> handler) {
        return std::make_unique<test::HandTimer>(queue, std::move(handler));
    };
    env.thermal = &throttle;
    AppModel model(std::move(env));
    Tick tick;
    model.apply(tick);
    model.apply(tick);
    ASSERT_EQ(throttle.reads, 1) << "the report reads once";

    SensorsView view(model);
    view.refresh();
    EXPECT_EQ(view.thermalTile()->content().value, QStringLiteral("Throttling"));
    EXPECT_EQ(throttle.reads, 1);
}

} // namespace
} // namespace orvalis
