/*
 * Tests the Linux sources of peripheral batteries. Power-supply devices are read from a fixture
 * folder, and BlueZ object trees are turned into a report in the shape parseBluetooth reads.
 * GetManagedObjects is called over a peer D-Bus connection to a fake BlueZ that answers properly,
 * with the wrong type, or not at all. That call runs on a worker thread while the main thread
 * spins the event loop that serves the fake. A last test reads the real machine and checks only
 * names and ranges.
 */
#include "app/Sensors/Peripherals/PeripheralBatteryReader.h"
#include "platform/linux/peripherals/LinuxBluezBatteries.h"
#include "platform/linux/peripherals/LinuxPowerSupplyDevices.h"
#include "platform/linux/peripherals/LinuxPeripheralSources.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace orvalis {
namespace {

using Kind = PeripheralBattery::Kind;

TEST(LinuxPeripheralSources, PowerSuppliesOfDeviceScopeWithACapacity)
{
    // The fixture folder mimics power_supply entries in sysfs.
    const LinuxPowerSupplyDevices devices(QStringLiteral(ORVALIS_TEST_FIXTURES_ROOT "/power_supply_devices"));
    // The laptop battery, the adapter, a level-only keyboard and an empty capacity stay out.
    const QList<PeripheralBattery> expected{
        {QStringLiteral("BT Headset"), 40, Kind::headphones},
        {QStringLiteral("Wireless Mouse M2"), 55, Kind::mouse},
        {QStringLiteral("hidpp_battery_1"), 70, Kind::other},
    };
    EXPECT_EQ(PeripheralBatteryReader::registryBatteries(devices.batteryServices()), expected);
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(LinuxPowerSupplyDevices(QStringLiteral("/nonexistent")).batteryServices().isEmpty());
}

LinuxBluezBatteries::ManagedObjects bluezObjects()
{
    // Every device carries both an Alias and the Name "fallback", so an empty alias shows which of
    // the two is used.
    auto device = [](const char* alias, const char* icon, bool connected) {
        return QVariantMap{{QStringLiteral("Alias"), QString::fromUtf8(alias)},
                           {QStringLiteral("Name"), QStringLiteral("fallback")},
                           {QStringLiteral("Icon"), QString::fromUtf8(icon)},
                           {QStringLiteral("Connected"), connected}};
    };
    // Percentage is sent as a byte, as the BlueZ Battery1 property is.
    auto battery = [](int percent) { return QVariantMap{{QStringLiteral("Percentage"), QVariant::fromValue(uchar(percent))}}; };
    const QString deviceInterface = QStringLiteral("org.bluez.Device1");
    const QString batteryInterface = QStringLiteral("org.bluez.Battery1");
    auto path = [](const char* p) { return QDBusObjectPath(QString::fromUtf8(p)); };
    LinuxBluezBatteries::ManagedObjects objects;
    objects.insert(path("/org/bluez/hci0"), {{QStringLiteral("org.bluez.Adapter1"), {}}});
    objects.insert(path("/org/bluez/hci0/dev_1"), {{deviceInterface, device("Desk Pointer", "input-mouse", true)},
                                                   {batteryInterface, battery(64)}});
    objects.insert(path("/org/bluez/hci0/dev_2"), {{deviceInterface, device("Typist", "input-keyboard", true)},
                                                   {batteryInterface, battery(120)}});
    objects.insert(path("/org/bluez/hci0/dev_3"), {{deviceInterface, device("Over Ears", "audio-headphones", true)},
                                                   {batteryInterface, battery(33)}});
    objects.insert(path("/org/bluez/hci0/dev_4"), {{deviceInterface, device("Call Set", "audio-headset", true)},
                                                   {batteryInterface, battery(90)}});
    objects.insert(path("/org/bluez/hci0/dev_5"), {{deviceInterface, device("Away", "input-mouse", false)},
                                                   {batteryInterface, battery(10)}});
    objects.insert(path("/org/bluez/hci0/dev_6"), {{deviceInterface, device("No Battery", "phone", true)}});
    objects.insert(path("/org/bluez/hci0/dev_7"), {{deviceInterface, device("", "phone", true)},
                                                   {batteryInterface, battery(77)}});
    return objects;
}

TEST(LinuxPeripheralSources, ConnectedBluezBatteriesInTheProfilerShape)
{
    // The adapter, the disconnected dev_5 and the battery-less dev_6 stay out; dev_2's 120 clamps
    // to 100, dev_7's empty alias falls back to Name, and both audio icons map to headphones.
    const QList<PeripheralBattery> expected{
        {QStringLiteral("Desk Pointer"), 64, Kind::mouse},
        {QStringLiteral("Typist"), 100, Kind::keyboard},
        {QStringLiteral("Over Ears"), 33, Kind::headphones},
        {QStringLiteral("Call Set"), 90, Kind::headphones},
        {QStringLiteral("fallback"), 77, Kind::other},
    };
    EXPECT_EQ(PeripheralBatteryReader::parseBluetooth(LinuxBluezBatteries::profilerReport(bluezObjects())), expected);
    // An empty object map gives a report that parses to nothing.
    EXPECT_TRUE(PeripheralBatteryReader::parseBluetooth(LinuxBluezBatteries::profilerReport({})).isEmpty());
}

// Answers GetManagedObjects on a peer connection as BlueZ does, or with a reply of another
// shape, or not at all.
class FakeBluez final : public QDBusVirtualObject {
public:
    // objects sends the sample tree, wrongShape a plain string, and silence takes the call without
    // replying, so the caller must time out.
    enum class Answer { objects, wrongShape, silence };
    Answer answer = Answer::objects;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Other members are left unhandled.
        if (message.member() != QLatin1String("GetManagedObjects")) return false;
        if (answer == Answer::silence) return true;
        QDBusMessage reply = message.createReply();
        if (answer == Answer::objects) reply << QVariant::fromValue(bluezObjects());
        else reply << QStringLiteral("not a map");
        connection.send(reply);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// Asks the fake over a peer connection from a worker thread, as the sampler queue would,
// while the main thread serves the fake.
std::optional<LinuxBluezBatteries::ManagedObjects> askFake(FakeBluez::Answer answer, int timeoutMilliseconds)
{
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<LinuxBluezBatteries::ManagedObjects>();
    QTemporaryDir socketDir;
    // The server listens on a socket in a temporary folder and registers the fake on each new peer
    // connection.
    QDBusServer server(QStringLiteral("unix:dir=") + socketDir.path());
    FakeBluez fake;
    fake.answer = answer;
    QObject::connect(&server, &QDBusServer::newConnection, [&](const QDBusConnection& connection) {
        QDBusConnection(connection).registerVirtualObject(QStringLiteral("/"), &fake);
    });
    // Each answer gets its own connection name, so an earlier call's connection is not reused.
    const QString name = QStringLiteral("bluez-peer-%1").arg(int(answer));
    std::optional<LinuxBluezBatteries::ManagedObjects> result;
    {
        // The client lives in this block so it is released before disconnectFromPeer drops the
        // named connection.
        const QDBusConnection client = QDBusConnection::connectToPeer(server.address(), name);
        std::atomic<bool> done = false;
        // managedObjects blocks, so it runs on a worker; the main thread must keep processing
        // events so the server accepts the peer and the fake replies.
        std::thread worker([&] {
            result = LinuxBluezBatteries::managedObjects(client, timeoutMilliseconds);
            done = true;
        });
        // The loop stops waiting after 10 seconds, but join then waits for the worker however long
        // it takes.
        QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker.join();
    }
    QDBusConnection::disconnectFromPeer(name);
    return result;
}

TEST(LinuxPeripheralSources, AsksBluezForItsObjects)
{
    const std::optional<LinuxBluezBatteries::ManagedObjects> objects = askFake(FakeBluez::Answer::objects, 5000);
    ASSERT_TRUE(objects);
    EXPECT_EQ(LinuxBluezBatteries::profilerReport(*objects), LinuxBluezBatteries::profilerReport(bluezObjects()));

    // A reply that is not an object map gives nullopt.
    EXPECT_FALSE(askFake(FakeBluez::Answer::wrongShape, 5000));
    QElapsedTimer timer;
    timer.start();
    // Silence must end at the 300 ms timeout, well under 5 seconds.
    EXPECT_FALSE(askFake(FakeBluez::Answer::silence, 300));
    EXPECT_LT(timer.elapsed(), 5000);
    // A connection that was never made also gives nullopt.
    EXPECT_FALSE(LinuxBluezBatteries::managedObjects(QDBusConnection(QStringLiteral("never-connected")), 300));
}

TEST(LinuxPeripheralSources, ReadsThisMachine)
{
    LinuxPeripheralSources sources;
    // Results depend on the machine, so only names and ranges are checked, and an empty list
    // passes.
    for (const PeripheralBattery& battery : PeripheralBatteryReader::read(sources)) {
        EXPECT_FALSE(battery.name.isEmpty());
        EXPECT_GE(battery.percent, 0);
        EXPECT_LE(battery.percent, 100);
    }
}

} // namespace
} // namespace orvalis
