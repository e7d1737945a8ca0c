/*
 * Checks how the app that owns an audio process is picked, and how running apps and process names
 * are read from a process backend. The rules table runs the owner lookup with the regular apps as
 * candidates. Its lookups are built from each case's running list and responsible-pid map. The
 * second test reads the same facts through a fake process source.
 */
#include "app/Audio/ResponsibleApp.h"
#include "platform/fake/process/FakeProcessSource.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

RunningApp app(qint32 pid, const char* bundleID, bool regular = true)
{
    // Names each app "App <pid>" and leaves its path empty; regular defaults to true.
    return RunningApp{pid, QString::fromUtf8(bundleID), QStringLiteral("App %1").arg(pid), QString(), regular};
}

struct OwnerCase {
    const char* what;
    qint32 pid;
    std::optional<QString> bundleID;
    QList<RunningApp> running;               // every running app, of any kind
    QHash<qint32, qint32> responsible;
    std::optional<qint32> expectedOwner;
};

TEST(ResponsibleAppTests, OwnerRules)
{
    const std::optional<QString> none;
    auto id = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
    // The cases pin down this order: the process's own pid if it is a regular app; else a
    // responsible pid that differs from it, is at least 1 and is a regular app; else the regular
    // app whose bundle id is the longest prefix of the process's own ending at a dot. An equal id
    // is excluded, and ties go to the first listed. So for com.a.b.helper, com.a.b beats com.a,
    // while com.ab is no prefix of com.abc.x.
    const QList<OwnerCase> cases = {
        {"exact pid of a regular app", 10, none, {app(10, "com.a")}, {}, 10},
        {"own non-regular app falls through to the responsible app", 10, none,
         {app(10, "com.a", false), app(20, "com.b")}, {{10, 20}}, 20},
        {"own non-regular app falls through to the prefix rule", 10, id("com.b.helper"),
         {app(10, "com.x", false), app(20, "com.b")}, {}, 20},
        {"responsible equal to pid is ignored", 10, none, {app(20, "com.b")}, {{10, 10}}, std::nullopt},
        {"responsible below 1 is ignored", 10, none, {app(0, "com.b")}, {{10, 0}}, std::nullopt},
        {"responsible non-regular app is no owner", 10, none, {app(20, "com.b", false)}, {{10, 20}}, std::nullopt},
        {"no bundle id and nothing else: none", 10, none, {app(20, "com.a")}, {}, std::nullopt},
        {"longest dotted prefix wins", 10, id("com.a.b.helper"), {app(20, "com.a"), app(21, "com.a.b")}, {}, 21},
        {"prefix continuing the same component is no candidate", 10, id("com.abc.x"), {app(20, "com.ab")}, {},
         std::nullopt},
        {"equal bundle id is no candidate", 10, id("com.a"), {app(20, "com.a")}, {}, std::nullopt},
        {"tie goes to the first listed", 10, id("com.a.x"), {app(20, "com.a"), app(21, "com.a")}, {}, 20},
        {"non-regular apps are no prefix candidates", 10, id("com.a.x"), {app(20, "com.a", false)}, {},
         std::nullopt},
    };
    for (const OwnerCase& c : cases) {
        // Only regular apps are candidates, while the application lookup below still finds
        // non-regular ones, so a pid can match an app that is then passed over.
        QList<RunningApp> regular;
        for (const RunningApp& running : c.running)
            if (running.regular) regular.append(running);
        ResponsibleApp::Lookups lookups;
        lookups.application = [&](qint32 pid) -> std::optional<RunningApp> {
            for (const RunningApp& running : c.running)
                if (running.pid == pid) return running;
            return std::nullopt;
        };
        lookups.responsiblePID = [&](qint32 pid) -> std::optional<qint32> {
            // A pid absent from the map gives no responsible pid rather than a default.
            if (!c.responsible.contains(pid)) return std::nullopt;
            return c.responsible.value(pid);
        };
        const std::optional<RunningApp> owner = ResponsibleApp::owner(c.pid, c.bundleID, regular, lookups);
        EXPECT_EQ(owner ? std::optional<qint32>(owner->pid) : std::nullopt, c.expectedOwner) << c.what;
    }
}

TEST(ResponsibleAppTests, ReadsAppsAndNamesThroughTheProcessBackend)
{
    FakeProcessSource processes;
    processes.add(10, QStringLiteral("browser"), QStringLiteral("/usr/bin/browser"), std::nullopt);
    // Pid 11 names 10 as responsible, which is how the owner lookup below reaches the browser for
    // its helper.
    processes.add(11, QStringLiteral("browser-helper"), QStringLiteral("/usr/lib/browser/helper"), std::nullopt, 10)
        .responsiblePID = 10;
    processes.applications = {RunningApplication{10, QStringLiteral("/usr/share/applications/org.example.Browser.desktop"),
                                                 QStringLiteral("org.example.Browser"), 1}};
    processes.bundles.insert(processes.applications[0].bundlePath,
                             BundleInfo{processes.applications[0].bundlePath, QStringLiteral("org.example.Browser"),
                                        QStringLiteral("Example Browser")});

    // The app's name comes from its bundle info, not from the process name browser.
    const QList<RunningApp> apps = ResponsibleApp::regularApps(processes);
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].name, QStringLiteral("Example Browser"));
    EXPECT_EQ(apps[0].bundleID, QStringLiteral("org.example.Browser"));

    const auto owner = ResponsibleApp::owner(11, std::nullopt, apps, ResponsibleApp::lookups(processes, apps));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->pid, 10);

    EXPECT_EQ(ResponsibleApp::processName(processes, 11), QStringLiteral("browser-helper"));
    // A pid the source doesn't know gives no name.
    EXPECT_EQ(ResponsibleApp::processName(processes, 99), std::nullopt);
}

} // namespace
} // namespace orvalis
