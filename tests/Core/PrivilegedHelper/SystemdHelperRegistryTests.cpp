/*
 * Tests SystemdHelperRegistry against a fake service manager on a private D-Bus daemon. Its
 * registry calls block, so they run on a worker thread while the main thread pumps the events the
 * fake needs to answer. The fake logs each changing call and whether it allowed an interactive
 * authorization prompt. It can also be set to refuse one method, to lack the unit file, or to
 * answer late. The remaining tests check the mapping from unit file state or error name to a
 * status, and the behaviour on the real system bus and on a connection that was never opened.
 */
#include "platform/linux/helperclient/SystemdHelperRegistry.h"

#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace orvalis {
namespace {

using namespace std::chrono_literals;

// The part of systemd's manager the registry uses; records each call it gets.
class FakeSystemdManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")

public:
    // Changing calls in the order received, with their arguments. A call that did not allow
    // prompting is marked.
    QStringList calls;
    // The unit file state handed back by GetUnitFileState.
    QString state = QStringLiteral("disabled");
    QString failing;       // this method answers with an access error
    bool noUnit = false;   // GetUnitFileState finds no unit file
    int statusDelayMs = 0; // GetUnitFileState answers this late

public Q_SLOTS:
    // After sendErrorReply, QtDBus ignores the slot's return value, so the caller sees only the
    // error.
    QString GetUnitFileState(const QString& unit)
    {
        // Sleeping blocks the main thread, which serves this fake, so the registry's bounded wait
        // can run out first.
        if (statusDelayMs > 0) QThread::msleep(statusDelayMs);
        if (noUnit) sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.FileNotFound"), unit);
        return state;
    }
    bool EnableUnitFiles(const QStringList& files, bool runtime, bool force)
    {
        record(QStringLiteral("EnableUnitFiles %1 %2 %3").arg(files.join(','), flag(runtime), flag(force)));
        return true;
    }
    bool DisableUnitFiles(const QStringList& files, bool runtime)
    {
        record(QStringLiteral("DisableUnitFiles %1 %2").arg(files.join(','), flag(runtime)));
        return true;
    }
    void Reload() { record(QStringLiteral("Reload")); }
    QDBusObjectPath StartUnit(const QString& unit, const QString& mode)
    {
        record(QStringLiteral("StartUnit %1 %2").arg(unit, mode));
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/job/1"));
    }
    QDBusObjectPath StopUnit(const QString& unit, const QString& mode)
    {
        record(QStringLiteral("StopUnit %1 %2").arg(unit, mode));
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/job/2"));
    }

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    // The call is logged before any refusal. A refused call therefore still appears once in calls.
    void record(const QString& call)
    {
        // Changes must let polkit ask the user.
        calls.append(message().isInteractiveAuthorizationAllowed() ? call : call + QStringLiteral(" (no prompt)"));
        // The method name is the first word of the logged line.
        const QString method = call.section(QLatin1Char(' '), 0, 0);
        if (method == failing)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("Access denied"));
    }
};

// The registry blocks its caller, as on the sampler queue; the fake answers on the main thread.
template <class Result>
Result offMainThread(const std::function<Result()>& call)
{
    // Set on the worker and read by the main thread's loop, so it must be atomic.
    std::atomic<bool> done = false;
    Result result{};
    std::thread worker([&] {
        // Written on the worker. Joining the thread makes the value visible before it is returned.
        result = call();
        done = true;
    });
    // Pumping stops after 10 s at most, but join still waits for the call to return.
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return result;
}

class SystemdHelperRegistryBusTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Without a bus daemon the private bus has no address, and the test is skipped rather than
        // failed.
        if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not available";
        // Separate named connections make the fake and the registry distinct peers on the bus.
        serverBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("systemd-fake"));
        ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/systemd1"), &manager,
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.systemd1")));
        // Built only after the fake has claimed the manager's service name.
        registry.emplace(QDBusConnection::connectToBus(bus.address(), QStringLiteral("registry")));
    }
    void TearDown() override
    {
        // The registry is destroyed before the connection it uses is closed.
        registry.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("registry"));
        QDBusConnection::disconnectFromBus(QStringLiteral("systemd-fake"));
    }

    HelperServiceStatus status()
    {
        return offMainThread<HelperServiceStatus>([this] { return registry->status(); });
    }
    std::optional<QString> change(bool enable)
    {
        return offMainThread<std::optional<QString>>(
            [&] { return enable ? registry->registerService() : registry->unregisterService(); });
    }

    test::PrivateBus bus;
    // Stays unconnected until SetUp connects it.
    QDBusConnection serverBus{QString()};
    FakeSystemdManager manager;
    std::optional<SystemdHelperRegistry> registry;
};

// Registering enables, reloads and starts the helper's socket unit. Unregistering stops, disables
// and reloads it. No entry has the no-prompt mark, so every change allowed prompting.
TEST_F(SystemdHelperRegistryBusTest, RegisteringEnablesAndStartsTheSocketUnitAndUnregisteringUndoesIt)
{
    EXPECT_EQ(change(true), std::nullopt);
    EXPECT_EQ(change(false), std::nullopt);
    EXPECT_EQ(manager.calls, (QStringList{
                                 "EnableUnitFiles com.tolvanero.Orvalis.Helper.socket false false",
                                 "Reload",
                                 "StartUnit com.tolvanero.Orvalis.Helper.socket replace",
                                 "StopUnit com.tolvanero.Orvalis.Helper.socket replace",
                                 "DisableUnitFiles com.tolvanero.Orvalis.Helper.socket false",
                                 "Reload",
                             }));
}

TEST_F(SystemdHelperRegistryBusTest, RefusedChangeStopsAtOnceWithTheManagersText)
{
    manager.failing = QStringLiteral("EnableUnitFiles");
    EXPECT_EQ(change(true), QStringLiteral("Access denied"));
    // Only the refused enable call was made. The reload and start were never attempted.
    EXPECT_EQ(manager.calls.size(), 1);
}

TEST_F(SystemdHelperRegistryBusTest, StatusComesFromTheSocketUnitsFileStateWithinItsBound)
{
    // The fake's default state is disabled, which maps to not registered.
    EXPECT_EQ(status(), HelperServiceStatus::notRegistered);
    manager.state = QStringLiteral("enabled");
    EXPECT_EQ(status(), HelperServiceStatus::enabled);
    manager.noUnit = true;
    EXPECT_EQ(status(), HelperServiceStatus::notFound);

    manager.noUnit = false;
    // This is longer than the registry waits, so it gives up before the answer comes.
    manager.statusDelayMs = 1500;
    std::chrono::steady_clock::duration waited{};
    const HelperServiceStatus late = offMainThread<HelperServiceStatus>([&] {
        const auto started = std::chrono::steady_clock::now();
        const auto answer = registry->status();
        waited = std::chrono::steady_clock::now() - started;
        return answer;
    });
    EXPECT_LT(waited, 1000ms);
    // A reply that never came reads as not registered, not as not found.
    EXPECT_EQ(late, HelperServiceStatus::notRegistered);

    manager.statusDelayMs = 0;
    ASSERT_TRUE(serverBus.unregisterService(QStringLiteral("org.freedesktop.systemd1")));
    // With no service owning the manager's name, the call fails as unknown service, which maps to
    // not found.
    EXPECT_EQ(status(), HelperServiceStatus::notFound); // no service manager on the bus
}

TEST(SystemdHelperRegistryTest, UnitFileStatesMapToHelperStatuses)
{
    const struct {
        const char* state;
        const char* error;
        HelperServiceStatus status;
    } cases[] = {
        {"enabled", "", HelperServiceStatus::enabled},
        {"disabled", "", HelperServiceStatus::notRegistered},
        {"enabled-runtime", "", HelperServiceStatus::notRegistered},
        {"masked", "", HelperServiceStatus::notRegistered},
        {"", "org.freedesktop.DBus.Error.FileNotFound", HelperServiceStatus::notFound},
        {"", "org.freedesktop.systemd1.NoSuchUnit", HelperServiceStatus::notFound},
        {"", "org.freedesktop.DBus.Error.ServiceUnknown", HelperServiceStatus::notFound},
        {"", "org.freedesktop.DBus.Error.NoReply", HelperServiceStatus::notRegistered},
        {"", "org.freedesktop.DBus.Error.AccessDenied", HelperServiceStatus::notRegistered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + c.error);
        EXPECT_EQ(SystemdHelperRegistry::statusFromUnitFileState(QString::fromLatin1(c.state), QString::fromLatin1(c.error)),
                  c.status);
    }
}

TEST(SystemdHelperRegistryTest, SystemStatusAnswersPromptlyOnThisMachine)
{
    const auto started = std::chrono::steady_clock::now();
    // Uses whatever service manager this machine runs, bounded to 2 s. It never asks for approval
    // here.
    const HelperServiceStatus status = SystemdHelperRegistry(QDBusConnection::systemBus()).status();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_NE(status, HelperServiceStatus::requiresApproval);
    // This names a connection that was never opened. Status reads not found, and both changes
    // return error text.
    SystemdHelperRegistry noBus(QDBusConnection(QStringLiteral("orvalis-test-no-bus")));
    EXPECT_EQ(noBus.status(), HelperServiceStatus::notFound);
    EXPECT_TRUE(noBus.registerService().has_value());
    EXPECT_TRUE(noBus.unregisterService().has_value());
}

} // namespace
} // namespace orvalis

#include "SystemdHelperRegistryTests.moc"
