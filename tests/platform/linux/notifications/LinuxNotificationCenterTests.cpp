/*
 * Tests LinuxNotificationCenter against a fake org.freedesktop.Notifications server exported on a
 * private D-Bus bus. The server and the center use separate named connections, so each call
 * travels through the bus daemon. The main thread pumps the Qt event loop so the server can answer
 * while calls come from the main thread or from a worker. The server hands out predictable ids,
 * which lets the test check which later call replaces which notification. A second test checks
 * that a missing bus or missing server leaves add quiet.
 */
#include "platform/linux/notifications/LinuxNotificationCenter.h"
#include "tests/support/PrivateBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>

#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace orvalis {
namespace {

// One recorded Notify call, keeping only the arguments the tests inspect.
struct Received {
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QVariantMap hints;
    int timeout = 0;
};

// A minimal notification server: records each Notify call and hands out increasing ids.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Appended in call order, so index i is the call numbered i + 1.
    QList<Received> received;

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& /*actions*/, const QVariantMap& hints, int timeout)
    {
        received.append({appName, replacesId, summary, body, hints, timeout});
        // A fresh id is the call count plus 40: the first call gets 41 and the second 42. A call
        // that names an id to replace gets that id back.
        return replacesId != 0 ? replacesId : uint(received.size() + 40);
    }
};

// Runs a client call off the main thread, the way the sampler queue does, while the main thread
// keeps serving the fake server.
void addFromWorker(LinuxNotificationCenter& center, const Notification& notification)
{
    // Atomic because the worker sets it while the main thread reads it.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        center.add(notification);
        done = true;
    });
    // Bounds the pumping to five seconds; the join below still waits for the worker however long
    // add takes.
    QDeadlineTimer deadline(5000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
}

// Processes events in 20 ms slices until the condition holds or five seconds pass. Callers assert
// the condition afterwards, so a timeout shows up as a test failure.
void pumpUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(LinuxNotificationCenter, ServerReceivesTitleAndEscapedBody)
{
    test::PrivateBus bus;
    // Skips the test when no private bus could be started.
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not available";

    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("notify-server"));
    ASSERT_TRUE(serverBus.isConnected());
    FakeNotificationServer server;
    // ExportAllSlots makes Notify callable over the bus at the standard notifications path.
    ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
    // Claims the well-known name that the client sends its calls to.
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    {
        // The inner block destroys the center before its named connection is disconnected below.
        LinuxNotificationCenter center(QDBusConnection::connectToBus(bus.address(), QStringLiteral("notify-client")));
        const QString title = QStringLiteral("<b>Tom & Jerry</b> is keeping the CPU busy");
        // The title carries markup and an ampersand, and is expected to arrive unchanged; only the
        // body is escaped.
        center.add({QStringLiteral("a"), title, QStringLiteral("Up 1 GB & <i>more</i> > before."), false});
        pumpUntil([&] { return server.received.size() == 1; });
        ASSERT_EQ(server.received.size(), 1);
        const Received& first = server.received[0];
        EXPECT_EQ(first.appName, QStringLiteral("Orvalis"));
        EXPECT_EQ(first.replacesId, 0u);
        EXPECT_EQ(first.summary, title);
        // In the body, &, < and > become entities, so the server shows them as literal text.
        EXPECT_EQ(first.body, QStringLiteral("Up 1 GB &amp; &lt;i&gt;more&lt;/i&gt; &gt; before."));
        EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.tolvanero.Orvalis"));
        // A timeout of -1 leaves the display time to the server.
        EXPECT_EQ(first.timeout, -1);

        // A replaceable notification takes the place of its predecessor with the same identifier;
        // alerts with fresh identifiers never do.
        const Notification weekly{QStringLiteral("weekly-report"), QStringLiteral("Week"), QStringLiteral("b"), true};
        // The first call has no stored id and sends 0; the server answers with 42 as the second
        // call. The second call then asks to replace 42.
        addFromWorker(center, weekly);
        addFromWorker(center, weekly);
        // A non-replaceable alert sends 0 even though the center already holds an id.
        center.add({QStringLiteral("c"), QStringLiteral("t"), QStringLiteral("b"), false});
        pumpUntil([&] { return server.received.size() == 4; });
        ASSERT_EQ(server.received.size(), 4);
        EXPECT_EQ(server.received[1].replacesId, 0u);
        EXPECT_EQ(server.received[2].replacesId, 42u);
        EXPECT_EQ(server.received[3].replacesId, 0u);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("notify-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notify-server"));
}

// Passes as long as add returns without throwing or hanging, whether the connection never opened
// or no service owns the notifications name.
TEST(LinuxNotificationCenter, NoBusOrNoServerIsSilent)
{
    LinuxNotificationCenter noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvalis-bus"), QStringLiteral("nobus")));
    noBus.add({QStringLiteral("weekly-report"), QStringLiteral("t"), QStringLiteral("b"), true});
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));

    test::PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not available";
    {
        // Connected, but nothing on the private bus owns the notifications name.
        LinuxNotificationCenter noServer(QDBusConnection::connectToBus(bus.address(), QStringLiteral("noserver")));
        noServer.add({QStringLiteral("weekly-report"), QStringLiteral("t"), QStringLiteral("b"), true});
        noServer.add({QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("b"), false});
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("noserver"));
}

} // namespace
} // namespace orvalis

#include "LinuxNotificationCenterTests.moc"
