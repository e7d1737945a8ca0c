/*
 * Collects peripheral battery levels from two sources: the input devices' property dictionaries
 * and the Bluetooth report's JSON. In the report, each connected device gives its main level or
 * the lower of its left and right levels, and its case gives an entry of its own. read puts the
 * registry entries before the Bluetooth ones, so mergeAndSort, which keeps the first entry of a
 * name, lets the registry win. level and kind are the parsers both paths share.
 */
#include "app/Sensors/Peripherals/PeripheralBatteryReader.h"

#include "app/Core/Values/L10n.h"
#include "app/Sensors/Temperatures/SensorNameOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <charconv>

namespace orvalis::PeripheralBatteryReader {

namespace {

int clampPercent(int64_t value)
{
    // For example, 120 becomes 100 and -5 becomes 0.
    return int(std::clamp<int64_t>(value, 0, 100));
}

// Adds a connected device's entries: the device itself and its case.
void appendDevice(const QString& name, const QJsonObject& properties, QList<PeripheralBattery>& batteries)
{
    const QJsonValue minorValue = properties.value(QLatin1String("device_minorType"));
    // The minor type is used only when it is a string; any other JSON value is ignored.
    const std::optional<QString> minorType = minorValue.isString() ? std::optional(minorValue.toString()) : std::nullopt;
    const PeripheralBattery::Kind deviceKind = kind(name, minorType);

    const std::optional<int> main = level(properties.value(QLatin1String("device_batteryLevelMain")));
    const std::optional<int> left = level(properties.value(QLatin1String("device_batteryLevelLeft")));
    const std::optional<int> right = level(properties.value(QLatin1String("device_batteryLevelRight")));
    if (main) {
        batteries.append({name, *main, deviceKind});
    } else if (left || right) {
        // A missing side counts as 100, so a lone left level of 40 gives 40, and left 40 with
        // right 70 also gives 40.
        batteries.append({name, std::min(left.value_or(100), right.value_or(100)), deviceKind});
    }
    // The case entry is added even when the device itself had no level, and it takes the device's
    // kind.
    if (const std::optional<int> caseLevel = level(properties.value(QLatin1String("device_batteryLevelCase"))))
        batteries.append({L10n::format("%@ Case", name), *caseLevel, deviceKind});
}

} // namespace

QList<PeripheralBattery> read(PeripheralSources& sources)
{
    // Registry entries come first so that they win the deduplication by name.
    QList<PeripheralBattery> batteries = registryBatteries(sources.batteryServices());
    if (const std::optional<QByteArray> report = sources.bluetoothReport()) batteries.append(parseBluetooth(*report));
    return mergeAndSort(batteries);
}

QList<PeripheralBattery> registryBatteries(const QList<PropertyDictionary>& services)
{
    QList<PeripheralBattery> batteries;
    for (const PropertyDictionary& service : services) {
        const std::optional<int64_t> percent = service.value(QStringLiteral("BatteryPercent")).int64Value();
        const std::optional<QString> product = service.value(QStringLiteral("Product")).stringValue();
        // Entries lacking a percent or a non-empty product name are skipped.
        if (!percent || !product || product->isEmpty()) continue;
        batteries.append({*product, clampPercent(*percent), kind(*product, std::nullopt)});
    }
    return batteries;
}

QList<PeripheralBattery> parseBluetooth(QByteArrayView json)
{
    QList<PeripheralBattery> batteries;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
    if (!document.isObject()) return batteries;
    const QJsonValue controllers = document.object().value(QLatin1String("SPBluetoothDataType"));
    if (!controllers.isArray()) return batteries;
    const QJsonArray controllerList = controllers.toArray();
    // A single non-object controller discards the whole report.
    if (!std::all_of(controllerList.begin(), controllerList.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return batteries;
    for (const QJsonValue& controller : controllerList) {
        const QJsonValue connected = controller.toObject().value(QLatin1String("device_connected"));
        if (!connected.isArray()) continue;
        const QJsonArray devices = connected.toArray();
        // A non-object element skips only this controller's device list.
        if (!std::all_of(devices.begin(), devices.end(), [](const QJsonValue& v) { return v.isObject(); })) continue;
        for (const QJsonValue& element : devices) {
            const QJsonObject named = element.toObject();
            for (auto device = named.begin(); device != named.end(); ++device) {
                // Each element maps device names to property objects; values that are not objects
                // are skipped.
                if (device.value().isObject()) appendDevice(device.key(), device.value().toObject(), batteries);
            }
        }
    }
    return batteries;
}

std::optional<int> level(const QJsonValue& value)
{
    // Only strings are read, so a level given as a JSON number has none.
    if (!value.isString()) return std::nullopt;
    const QByteArray text = value.toString().toUtf8();
    QByteArrayView digits(text);
    auto trimmed = [](char c) { return c == '%' || c == ' '; };
    while (!digits.isEmpty() && trimmed(digits.front())) digits = digits.sliced(1);
    while (!digits.isEmpty() && trimmed(digits.back())) digits.chop(1);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits = digits.sliced(1);
    }
    // from_chars would also take a second sign; only digits may follow the one sign.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Too many digits make from_chars report an error, which gives no level.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // For example, "-5%" gives 0 and "+120" gives 100.
    return clampPercent(negative ? -number : number);
}

PeripheralBattery::Kind kind(const QString& name, const std::optional<QString>& minorType)
{
    using Kind = PeripheralBattery::Kind;
    // The name and the minor type are joined with a space, so a word found in either one decides
    // the kind.
    const QString text = (name + QLatin1Char(' ') + minorType.value_or(QString())).toLower();
    // The order of the tests settles names that hold several words: "trackpad mouse" gives
    // trackpad.
    if (text.contains(QLatin1String("trackpad"))) return Kind::trackpad;
    if (text.contains(QLatin1String("mouse"))) return Kind::mouse;
    if (text.contains(QLatin1String("keyboard"))) return Kind::keyboard;
    static const char* const headphoneWords[] = {"airpods", "headphone", "headset", "beats",   "buds",
                                                 "earphone", "speaker",  "bose",    "sony wh", "sony wf"};
    // These are substring tests, so "sony wh" matches only with its space.
    for (const char* word : headphoneWords) {
        if (text.contains(QLatin1String(word))) return Kind::headphones;
    }
    return Kind::other;
}

QList<PeripheralBattery> mergeAndSort(const QList<PeripheralBattery>& batteries)
{
    QList<PeripheralBattery> kept;
    QSet<QString> seen;
    for (const PeripheralBattery& battery : batteries) {
        // Exact, case-sensitive names; a later entry with the same name is dropped.
        if (seen.contains(battery.name)) continue;
        seen.insert(battery.name);
        kept.append(battery);
    }
    const SensorNameOrder order;
    // A stable sort leaves names that order.less does not separate in their merged order.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const PeripheralBattery& a, const PeripheralBattery& b) { return order.less(a.name, b.name); });
    return kept;
}

} // namespace orvalis::PeripheralBatteryReader
