/*
 * Tests the desktop LinuxFileManager. parentFolder trims a path to its containing folder. reveal
 * asks an org.freedesktop.FileManager1 service to show an item as a file URL, over a connection
 * given to the constructor. When no service answers, or the bus cannot be reached, reveal instead
 * passes the parent folder to the callback given at construction. Each test brings up a private
 * bus through test::PrivateBus.
 */
#include "platform/linux/desktop/LinuxFileManager.h"
#include "tests/support/PrivateBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QStringList>

namespace orvalis {
namespace {

// A file manager on the bus: records each ShowItems call.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // The URI list of each ShowItems call, in the order the calls arrived.
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown.append(uris); }
};

// D-Bus messages are delivered only while the event loop runs, so this pumps events in 20 ms
// slices until the condition holds or 5 seconds pass. It does not fail on timeout; the assertions
// that follow catch that.
void pumpUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(LinuxFileManager, ParentFolder)
{
    EXPECT_EQ(LinuxFileManager::parentFolder(QStringLiteral("/usr/bin/bash")), QStringLiteral("/usr/bin"));
    // A trailing slash is ignored, so the last named component is the one removed.
    EXPECT_EQ(LinuxFileManager::parentFolder(QStringLiteral("/usr/share/applications/a.desktop/")),
              QStringLiteral("/usr/share/applications"));
    // The root folder is its own parent.
    EXPECT_EQ(LinuxFileManager::parentFolder(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(LinuxFileManager, FileManagerShowsTheItemAsAFileUrl)
{
    test::PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not available";
    // Server and client use separately named connections, so they are distinct peers on the bus
    // and the call really crosses it.
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("files-server"));
    FakeFileManager server;
    ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &server,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    QStringList opened;
    LinuxFileManager files([&](const QString& folder) { opened.append(folder); },
                           QDBusConnection::connectToBus(bus.address(), QStringLiteral("files-client")));
    // A name with a space and a '#' must arrive as one intact file URL.
    files.reveal(QStringLiteral("/opt/My App/run#1"));
    pumpUntil([&] { return !server.shown.isEmpty(); });
    ASSERT_EQ(server.shown.size(), 1);
    // The space and the '#' are percent-encoded; an unencoded '#' would start a fragment and cut
    // the path short.
    EXPECT_EQ(server.shown[0], QStringList{QStringLiteral("file:///opt/My%20App/run%231")});
    // One more pass of the event loop gives a late fallback the chance to show up; the folder
    // callback must still not have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
    // Named connections stay registered until removed by name, so they are closed here to leave
    // nothing open after the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("files-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("files-server"));
}

TEST(LinuxFileManager, WithoutAFileManagerTheFolderOpens)
{
    test::PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not available";
    QStringList opened;
    {
        // No service owns the FileManager1 name on this bus, so the call fails and reveal falls
        // back to opening the parent folder. That failure arrives through the event loop, hence
        // the pump.
        LinuxFileManager files([&](const QString& folder) { opened.append(folder); },
                               QDBusConnection::connectToBus(bus.address(), QStringLiteral("files-lonely")));
        files.reveal(QStringLiteral("/usr/bin/bash"));
        pumpUntil([&] { return !opened.isEmpty(); });
    }
    EXPECT_EQ(opened, QStringList{QStringLiteral("/usr/bin")});
    QDBusConnection::disconnectFromBus(QStringLiteral("files-lonely"));

    // No bus at all: the folder opens at once.
    opened.clear();
    // The socket does not exist, so the connection is never made.
    LinuxFileManager offline([&](const QString& folder) { opened.append(folder); },
                             QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvalis-bus"),
                                                           QStringLiteral("files-nobus")));
    offline.reveal(QStringLiteral("/usr/bin/bash"));
    // Checked without pumping events: with no bus, the fallback runs inside reveal itself.
    EXPECT_EQ(opened, QStringList{QStringLiteral("/usr/bin")});
    QDBusConnection::disconnectFromBus(QStringLiteral("files-nobus"));
}

} // namespace
} // namespace orvalis

#include "LinuxFileManagerTests.moc"
