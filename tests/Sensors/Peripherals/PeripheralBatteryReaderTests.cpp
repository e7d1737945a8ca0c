/*
 * Tests PeripheralBatteryReader's parsing and merging with hand-built inputs: registry property
 * dictionaries, battery level strings, kind guessing from a name and minor type, Bluetooth reports
 * in JSON, and the merge of both sources through scripted PeripheralSources. The cases pin down
 * clamping to 0 to 100, which value types are refused, which of several levels is reported, and
 * that a malformed report gives an empty list rather than a partial one.
 */
#include "app/Sensors/Peripherals/PeripheralBatteryReader.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using Kind = PeripheralBattery::Kind;

PropertyDictionary service(PropertyValue percent, PropertyValue product)
{
    PropertyDictionary dictionary;
    // A missing value leaves its key out, so an absent value and a present but wrong one are
    // tested apart.
    if (!percent.isMissing()) dictionary.insert(QStringLiteral("BatteryPercent"), percent);
    if (!product.isMissing()) dictionary.insert(QStringLiteral("Product"), product);
    return dictionary;
}

TEST(PeripheralBatteries, RegistryEntriesNeedAWholePercentAndAName)
{
    // Whole numbers clamp, 105 to 100 and -3 to 0, and 42.0 counts as whole; fractions, text,
    // booleans and a missing percent drop the entry, as do an empty, non-text or missing product.
    const QList<PropertyDictionary> services{
        service(105, "Wireless Mouse"),
        service(-3, "Office Keyboard"),
        service(42.0, "Exact Double Pad"),
        service(80.5, "Half Percent"),
        service("80", "Text Percent"),
        service(true, "Boolean Percent"),
        service({}, "No Percent"),
        service(50, ""),
        service(50, 7),
        service(50, {}),
    };
    const QList<PeripheralBattery> expected{
        {QStringLiteral("Wireless Mouse"), 100, Kind::mouse},
        {QStringLiteral("Office Keyboard"), 0, Kind::keyboard},
        {QStringLiteral("Exact Double Pad"), 42, Kind::other},
    };
    EXPECT_EQ(PeripheralBatteryReader::registryBatteries(services), expected);
}

TEST(PeripheralBatteries, LevelTexts)
{
    // Spaces and percent signs around the digits and one leading sign are allowed, and values
    // clamp; a fraction, an inner space, a double sign, no digits, an overlong number or a JSON
    // number give nothing.
    const std::pair<QJsonValue, std::optional<int>> cases[] = {
        {QStringLiteral("85%"), 85},   {QStringLiteral("85 %"), 85},  {QStringLiteral(" %85% "), 85},
        {QStringLiteral("+7"), 7},     {QStringLiteral("-3%"), 0},    {QStringLiteral("150%"), 100},
        {QStringLiteral("85.5%"), {}}, {QStringLiteral("n/a"), {}},   {QStringLiteral(""), {}},
        {QStringLiteral("%"), {}},     {QStringLiteral("+-5"), {}},   {QStringLiteral("8 5"), {}},
        {QStringLiteral("99999999999999999999"), {}},                 {QJsonValue(85), {}},
        {QJsonValue(), {}},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(PeripheralBatteryReader::level(value), expected) << qPrintable(value.toString());
}

TEST(PeripheralBatteries, KindWordsInOrder)
{
    // A name with both mouse and keyboard is a mouse, trackpad wins over keyboard, an upper-case
    // SPEAKER counts as headphones, and a minor type alone can set the kind.
    const std::tuple<const char*, std::optional<QString>, Kind> cases[] = {
        {"Keyboard Mouse Combo", std::nullopt, Kind::mouse},
        {"Trackpad Keyboard", std::nullopt, Kind::trackpad},
        {"Studio Cans", QStringLiteral("Headphones"), Kind::headphones},
        {"Living Room SPEAKER", std::nullopt, Kind::headphones},
        {"Pen", QStringLiteral("Keyboard"), Kind::keyboard},
        {"Game Pad", std::nullopt, Kind::other},
    };
    for (const auto& [name, minorType, kind] : cases)
        EXPECT_EQ(PeripheralBatteryReader::kind(QString::fromUtf8(name), minorType), kind) << name;
}

TEST(PeripheralBatteries, BluetoothReport)
{
    // Buds Pro's 60 left and 40 right give 40, plus a Case entry; Studio Cans takes main over
    // left; non-objects, fractional levels, a non-list device_connected and not-connected devices
    // add nothing.
    const QByteArray report = R"({"SPBluetoothDataType": [
        {"controller_properties": {"controller_state": "attrib_on"},
         "device_connected": [
            {"Buds Pro": {"device_minorType": "Headphones", "device_batteryLevelLeft": "60%",
                          "device_batteryLevelRight": "40%", "device_batteryLevelCase": "90%"}},
            {"Right Only": {"device_batteryLevelRight": "30 %", "device_batteryLevelCase": "n/a"}},
            {"Studio Cans": {"device_minorType": "Headphones", "device_batteryLevelMain": "85 %",
                             "device_batteryLevelLeft": "5%"},
             "Keyboard Mouse Combo": {"device_batteryLevelMain": "70%"},
             "Not A Device": "text"},
            {"Trackpad Keyboard": {"device_batteryLevelMain": "85.5%"}}
         ]},
        {"device_connected": "none"},
        {"device_not_connected": [{"Old Mouse": {"device_batteryLevelMain": "10%"}}]}
    ]})";
    // Within one JSON object names come out in key order, so Keyboard Mouse Combo precedes Studio
    // Cans.
    const QList<PeripheralBattery> expected{
        {QStringLiteral("Buds Pro"), 40, Kind::headphones},
        {QStringLiteral("Buds Pro Case"), 90, Kind::headphones},
        {QStringLiteral("Right Only"), 30, Kind::other},
        {QStringLiteral("Keyboard Mouse Combo"), 70, Kind::mouse},
        {QStringLiteral("Studio Cans"), 85, Kind::headphones},
    };
    EXPECT_EQ(PeripheralBatteryReader::parseBluetooth(report), expected);
}

TEST(PeripheralBatteries, UnreadableBluetoothReportsGiveNothing)
{
    // Several reports are valid up to a later fault and must still give an empty list rather than
    // what was read before it.
    const char* const reports[] = {
        "",
        "{not json",
        "[]",
        R"({"SPBluetoothDataType": []})",
        R"({"SPBluetoothDataType": {"device_connected": []}})",
        R"({"SPBluetoothDataType": [{"device_connected": [{"A": {"device_batteryLevelMain": "5%"}}]}, 3]})",
        R"({"SPBluetoothDataType": [{"device_connected": [{"A": {"device_batteryLevelMain": "5%"}}, "B"]}]})",
        R"({"other": 1})",
    };
    for (const char* report : reports) EXPECT_TRUE(PeripheralBatteryReader::parseBluetooth(report).isEmpty()) << report;
}

// Sources scripted by a test.
class ScriptedSources final : public PeripheralSources {
public:
    // A null report stands for no Bluetooth report at all.
    QList<PropertyDictionary> services;
    std::optional<QByteArray> report;

    QList<PropertyDictionary> batteryServices() override { return services; }
    std::optional<QByteArray> bluetoothReport() override { return report; }
};

TEST(PeripheralBatteries, ReadMergesByNameAndSortsNaturally)
{
    ScriptedSources sources;
    // Magic Mouse appears in both sources and the registry's 80 is kept over the report's 75;
    // sorting ignores case and compares numbers, so device 2 precedes Device 10.
    sources.services = {service(80, "Magic Mouse"), service(20, "Device 10")};
    sources.report = R"({"SPBluetoothDataType": [{"device_connected": [
        {"Magic Mouse": {"device_batteryLevelMain": "75%"}},
        {"device 2": {"device_batteryLevelMain": "50%"}}]}]})";
    const QList<PeripheralBattery> expected{
        {QStringLiteral("device 2"), 50, Kind::other},
        {QStringLiteral("Device 10"), 20, Kind::other},
        {QStringLiteral("Magic Mouse"), 80, Kind::mouse},
    };
    EXPECT_EQ(PeripheralBatteryReader::read(sources), expected);

    sources.report.reset();
    // Without a report only the two registry batteries remain.
    EXPECT_EQ(PeripheralBatteryReader::read(sources).size(), 2);
}

TEST(PeripheralBatteries, CaseNamesAreNeverAFormat)
{
    // Format specifiers in a device name come through as literal text, with " Case" appended.
    const QByteArray report = R"({"SPBluetoothDataType": [{"device_connected": [
        {"%@ %lld %s %n": {"device_batteryLevelCase": "12%"}}]}]})";
    const QList<PeripheralBattery> batteries = PeripheralBatteryReader::parseBluetooth(report);
    ASSERT_EQ(batteries.size(), 1);
    EXPECT_EQ(batteries.first().name, QStringLiteral("%@ %lld %s %n Case"));
}

} // namespace
} // namespace orvalis
