/*
 * Fetches BlueZ's whole object tree with one blocking GetManagedObjects call and turns it into the
 * system profiler's Bluetooth JSON. managedObjects only checks the reply's shape and demarshals
 * it. profilerReport walks the map and keeps objects that are connected devices with a numeric
 * battery percentage and a usable name, writing one entry per device. The two are independent:
 * profilerReport works on any map, such as one built in a test.
 */
#include "platform/linux/peripherals/LinuxBluezBatteries.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvalis::LinuxBluezBatteries {

namespace {

const QString deviceInterface = QStringLiteral("org.bluez.Device1");
const QString batteryInterface = QStringLiteral("org.bluez.Battery1");

QString minorTypeForIcon(const QString& icon)
{
    // Icon names other than these four map to an empty type, which profilerReport leaves out.
    if (icon == QLatin1String("input-mouse")) return QStringLiteral("Mouse");
    if (icon == QLatin1String("input-keyboard")) return QStringLiteral("Keyboard");
    if (icon == QLatin1String("audio-headset") || icon == QLatin1String("audio-headphones"))
        return QStringLiteral("Headphones");
    return {};
}

} // namespace

std::optional<ManagedObjects> managedObjects(const QDBusConnection& bus, int timeoutMilliseconds)
{
    if (!bus.isConnected()) return std::nullopt;
    const QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(request, QDBus::Block, timeoutMilliseconds);
    // A call error, a timeout or an unexpected argument count all end as no answer.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    const QVariant argument = reply.arguments().first();
    if (!argument.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument marshalled = argument.value<QDBusArgument>();
    // Demarshalling runs only on exactly the path → interface → properties signature; any other
    // shape is no answer.
    if (marshalled.currentSignature() != QLatin1String("a{oa{sa{sv}}}")) return std::nullopt;
    ManagedObjects objects;
    marshalled >> objects;
    return objects;
}

QByteArray profilerReport(const ManagedObjects& objects)
{
    QJsonArray connected;
    // QMap iterates in key order, so devices appear in object path order.
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const QVariantMap device = object->value(deviceInterface);
        const auto battery = object->constFind(batteryInterface);
        // The Device1 and Battery1 interfaces must both sit on the same object.
        if (device.isEmpty() || battery == object->cend()) continue;
        if (!device.value(QStringLiteral("Connected")).toBool()) continue;
        const QVariant percentage = battery->value(QStringLiteral("Percentage"));
        bool numeric = false;
        const uint percent = percentage.toUInt(&numeric);
        // A missing or non-numeric Percentage skips the device rather than reporting it as 0%.
        if (!numeric) continue;

        // The name falls back from Alias to Name to Address. A device with none of them is
        // skipped, because the name is its JSON key.
        QString name = device.value(QStringLiteral("Alias")).toString();
        if (name.isEmpty()) name = device.value(QStringLiteral("Name")).toString();
        if (name.isEmpty()) name = device.value(QStringLiteral("Address")).toString();
        if (name.isEmpty()) continue;
        QJsonObject properties;
        const QString minorType = minorTypeForIcon(device.value(QStringLiteral("Icon")).toString());
        if (!minorType.isEmpty()) properties.insert(QStringLiteral("device_minorType"), minorType);
        properties.insert(QStringLiteral("device_batteryLevelMain"), QString::number(percent) + QLatin1Char('%'));
        // Each device is its own one-key object, so two devices with the same alias both stay in
        // the array. A percent of 85 is written as "85%".
        connected.append(QJsonObject{{name, properties}});
    }
    const QJsonObject controller{{QStringLiteral("device_connected"), connected}};
    // One controller is always written, even when no device qualifies, which gives
    // {"SPBluetoothDataType":[{"device_connected":[]}]}.
    const QJsonObject report{{QStringLiteral("SPBluetoothDataType"), QJsonArray{controller}}};
    return QJsonDocument(report).toJson(QJsonDocument::Compact);
}

} // namespace orvalis::LinuxBluezBatteries
