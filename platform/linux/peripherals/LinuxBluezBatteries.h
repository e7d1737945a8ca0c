#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvalis {

// Battery levels of connected Bluetooth devices from BlueZ on the system bus: the Device1
// objects that are connected and carry a Battery1 interface. The result is written in the
// system profiler's JSON shape, so one parser reads every Bluetooth report.
namespace LinuxBluezBatteries {

// GetManagedObjects of org.freedesktop.DBus.ObjectManager: path → interface → properties.
using ManagedObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// Asks BlueZ on `bus` (the system bus in the app), waiting at most `timeoutMilliseconds`;
// absent without a connection, without BlueZ, with an answer of another shape, or when it
// does not answer in time.
std::optional<ManagedObjects> managedObjects(const QDBusConnection& bus, int timeoutMilliseconds = 2000);

// The connected devices with a battery, as {"SPBluetoothDataType": [{"device_connected":
// [{alias: {"device_minorType": …, "device_batteryLevelMain": "85%"}}, …]}]}. The minor type
// comes from the device's icon name (input-mouse, input-keyboard, audio-headset,
// audio-headphones) and is left out for other icons.
QByteArray profilerReport(const ManagedObjects& objects);

} // namespace LinuxBluezBatteries
} // namespace orvalis
