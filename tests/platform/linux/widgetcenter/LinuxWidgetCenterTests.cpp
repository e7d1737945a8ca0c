/*
 * Tests LinuxWidgetCenter's two jobs: reading the widget registry, a JSON list of kind and family
 * entries, into WidgetConfiguration values, and sending a reload signal over a D-Bus connection to
 * the widget host. parseRegistry and readRegistry are static and return std::nullopt on failure,
 * while a missing file means an empty list. getCurrentConfigurations answers through a callback on
 * another thread, so the test waits on a promise. reloadAllTimelines is checked against a private
 * QDBusServer acting as the host.
 */
#include "platform/linux/widgetcenter/LinuxWidgetCenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusServer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis {
namespace {

using Configurations = std::optional<QList<WidgetConfiguration>>;

// One parse case: name labels a failure, and expected is nullopt where the bytes must be rejected.
struct RegistryCase {
    const char* name;
    QByteArray json;
    Configurations expected;
};

TEST(LinuxWidgetCenter, ParsesTheRegistry)
{
    const QList<WidgetConfiguration> two{{"OrvalisWidget", "systemSmall"}, {"OrvalisWidget", "systemLarge"}};
    // A bad entry is not skipped: skipping would leave an empty list, yet these cases expect
    // nullopt. Extra keys such as x are ignored and key order does not matter; an empty file fails
    // while "[]" is an empty list.
    const RegistryCase cases[] = {
        {"empty list", "[]", QList<WidgetConfiguration>{}},
        {"two widgets, unknown keys ignored",
         R"([{"kind":"OrvalisWidget","family":"systemSmall","x":1},{"family":"systemLarge","kind":"OrvalisWidget"}])",
         two},
        {"not JSON", "[{", std::nullopt},
        {"an object instead of a list", R"({"kind":"OrvalisWidget","family":"systemSmall"})", std::nullopt},
        {"an entry that is no object", R"(["OrvalisWidget"])", std::nullopt},
        {"a missing family", R"([{"kind":"OrvalisWidget"}])", std::nullopt},
        {"a kind of the wrong type", R"([{"kind":7,"family":"systemSmall"}])", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LinuxWidgetCenter::parseRegistry(c.json), c.expected) << c.name;
}

TEST(LinuxWidgetCenter, MissingRegistryMeansNoWidgetsButUnreadableOneFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A path that does not exist, even beneath a missing Widget folder, reads as no widgets rather
    // than as a failure.
    EXPECT_EQ(LinuxWidgetCenter::readRegistry(dir.filePath("Widget/instances.json")), QList<WidgetConfiguration>{});

    // A folder or a FIFO where the file should be is not a registry, and must not block.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_EQ(LinuxWidgetCenter::readRegistry(dir.filePath("folder")), std::nullopt);
    const QString fifo = dir.filePath("fifo");
    // mkfifo makes a named pipe; a plain read-open of it would wait for a writer that never comes,
    // so this call returning at all is part of the check.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(LinuxWidgetCenter::readRegistry(fifo), std::nullopt);

    QFile large(dir.filePath("large.json"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Brackets around maxRegistryBytes spaces give valid JSON two bytes over the limit, so the
    // size cap alone must cause the failure.
    large.write("[" + QByteArray(LinuxWidgetCenter::maxRegistryBytes, ' ') + "]");
    large.close();
    EXPECT_EQ(LinuxWidgetCenter::readRegistry(large.fileName()), std::nullopt);

    // Root can read a file of mode 0, so the unreadable-file case runs only for other users.
    if (::geteuid() != 0) {
        QFile locked(dir.filePath("locked.json"));
        ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
        locked.write("[]");
        locked.close();
        ASSERT_EQ(::chmod(QFile::encodeName(locked.fileName()).constData(), 0), 0);
        EXPECT_EQ(LinuxWidgetCenter::readRegistry(locked.fileName()), std::nullopt);
    }
}

TEST(LinuxWidgetCenter, AnswersOffTheCallersThreadAndReloadWithoutBusDoesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile registry(dir.filePath("instances.json"));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    registry.write(R"([{"kind":"OrvalisWidget","family":"systemMedium"}])");
    registry.close();

    // A connection under a name that is connected to no bus: the registry is still read from the
    // file, and reloadAllTimelines on it must return without effect.
    LinuxWidgetCenter center(registry.fileName(), QDBusConnection(QStringLiteral("not connected")));
    std::promise<std::pair<Configurations, std::thread::id>> answer;
    center.getCurrentConfigurations(
        [&answer](Configurations configurations) { answer.set_value({configurations, std::this_thread::get_id()}); });
    auto future = answer.get_future();
    // A thirty-second cap, so a callback that never comes fails the test instead of hanging it.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto [configurations, thread] = future.get();
    EXPECT_EQ(configurations, (QList<WidgetConfiguration>{{"OrvalisWidget", "systemMedium"}}));
    EXPECT_NE(thread, std::this_thread::get_id());

    center.reloadAllTimelines();
}

// Counts the reload signals that reach the widget host's end of a connection.
class ReloadListener : public QObject {
    Q_OBJECT

public:
    // Number of reload signals delivered to the slot.
    int received = 0;

public Q_SLOTS:
    void reload() { ++received; }
};

TEST(LinuxWidgetCenter, ReloadReachesTheHostUnderTheDocumentedNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A peer-to-peer server in the temporary folder acts as the host, so no session bus is needed.
    QDBusServer server(QStringLiteral("unix:dir=") + dir.path());
    ASSERT_TRUE(server.isConnected());
    ReloadListener listener;
    // When the app connects, the host's end subscribes to the path, interface and signal names
    // LinuxWidgetCenter publishes, so a signal sent under any other name is never counted.
    QObject::connect(&server, &QDBusServer::newConnection, &listener, [&listener](const QDBusConnection& host) {
        QDBusConnection(host).connect(QString(), QString::fromLatin1(LinuxWidgetCenter::reloadPath),
                                      QString::fromLatin1(LinuxWidgetCenter::reloadInterface),
                                      QString::fromLatin1(LinuxWidgetCenter::reloadSignal), &listener, SLOT(reload()));
    });
    const QDBusConnection app = QDBusConnection::connectToPeer(server.address(), QStringLiteral("widget-app"));
    ASSERT_TRUE(app.isConnected());
    // Lets the server deliver newConnection so the subscription is in place before the signal is
    // sent.
    QCoreApplication::processEvents();

    LinuxWidgetCenter center(dir.filePath("instances.json"), app);
    center.reloadAllTimelines();
    QDeadlineTimer deadline(30'000);
    while (listener.received == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(listener.received, 1);
    QDBusConnection::disconnectFromPeer(QStringLiteral("widget-app"));
}

TEST(LinuxWidgetCenter, RegistryLivesInTheDataFolder)
{
    // Under the test environment the folder holding the registry does not exist, so registryURL
    // only builds the path and must not create it.
    EXPECT_TRUE(LinuxWidgetCenter::registryURL().endsWith("/Orvalis/Widget/instances.json"));
    EXPECT_FALSE(QFile::exists(QFileInfo(LinuxWidgetCenter::registryURL()).absolutePath()));
}

} // namespace
} // namespace orvalis

#include "LinuxWidgetCenterTests.moc"
