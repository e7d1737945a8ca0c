/*
 * Tests the filemanager LinuxFileManager. fileUris turns absolute paths into percent-encoded file
 * URIs and drops other paths. reveal sends one ShowItems call for a list of paths and returns
 * whether it could, using the class's path and service constants. A false return tells the caller
 * to fall back, whether the list was empty, the name has no owner, or there is no bus.
 */
#include "platform/linux/filemanager/LinuxFileManager.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// A stand-in file manager: records what it was asked to show.
class FakeFileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // The URI list of each ShowItems call received, in order.
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown.append(uris); }
};

TEST(LinuxFileManager, AsksTheFileManagerToShowTheFilesAsUris)
{
    // The relative path is dropped entirely, and only the spaces in the absolute one are encoded.
    EXPECT_EQ(LinuxFileManager::fileUris({QStringLiteral("/home/a/Downloads/Orvalis 2026-05-04 at 09.07.03.png"),
                                          QStringLiteral("relative/file")}),
              QStringList{QStringLiteral("file:///home/a/Downloads/Orvalis%202026-05-04%20at%2009.07.03.png")});

    test::PrivateBus bus;
    // Unlike a skip, a missing dbus-daemon fails this test.
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon is needed";
    {
        QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("files-server"));
        ASSERT_TRUE(serverBus.isConnected());
        FakeFileManagerService service;
        ASSERT_TRUE(serverBus.registerObject(QString::fromLatin1(LinuxFileManager::path), &service,
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus.registerService(QString::fromLatin1(LinuxFileManager::service)));

        LinuxFileManager manager(QDBusConnection::connectToBus(bus.address(), QStringLiteral("files-client")));
        // An empty list sends no call and returns false.
        EXPECT_FALSE(manager.reveal({})) << "nothing to show sends nothing";
        // True means the call was sent; the service only sees it once the event loop runs.
        ASSERT_TRUE(manager.reveal({QStringLiteral("/tmp/a b.png")}));
        QDeadlineTimer deadline(5000);
        while (service.shown.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(service.shown.size(), 1);
        EXPECT_EQ(service.shown.front(), QStringList{QStringLiteral("file:///tmp/a%20b.png")});
    }
    // The block has already destroyed the service object and the connection handles; removing the
    // named connections here ends them on the bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("files-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("files-server"));

    // The same bus with no file manager on it: said, so the caller can fall back.
    {
        // Right after the server's connection closes, the bus may still list the service name, so
        // reveal is retried until it returns false or 5 seconds pass.
        LinuxFileManager alone(QDBusConnection::connectToBus(bus.address(), QStringLiteral("files-alone")));
        // The bus lets the name go once it has seen the server leave.
        QDeadlineTimer deadline(5000);
        bool refused = false;
        // The assignment inside the condition keeps the last result, so the check after the loop
        // sees whether a refusal happened before the deadline.
        while (!(refused = !alone.reveal({QStringLiteral("/tmp/x.png")})) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(refused);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("files-alone"));

    LinuxFileManager noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvalis-bus"), QStringLiteral("files-nobus")));
    // With no connection, reveal returns false at once, with no event loop needed.
    EXPECT_FALSE(noBus.reveal({QStringLiteral("/tmp/x.png")}));
    QDBusConnection::disconnectFromBus(QStringLiteral("files-nobus"));
}

} // namespace
} // namespace orvalis

#include "LinuxFileManagerTests.moc"
