#include "app/Core/Startup/StartupScanner.h"
#include "tests/Core/Startup/StartupTestTree.h"

namespace orvalis {
namespace {

using test::StartupTestTree;

const QString userAgents = QStringLiteral("home/Library/LaunchAgents/");

QByteArray job(const char* program)
{
    return QByteArray("<plist><dict><key>Program</key><string>") + program + "</string></dict></plist>";
}

StartupItem scanned(StartupTestTree& tree, const QString& label)
{
    for (const StartupItem& item : StartupScanner::scan(tree.launchEnvironment()))
        if (item.label == label) return item;
    ADD_FAILURE() << qPrintable(label) << " not scanned";
    return {};
}

TEST(StartupRemove, LaunchJobsAreBootedOutOfTheUsersDomain)
{
    StartupTestTree tree;
    tree.write(userAgents + QStringLiteral("com.example.gone.plist"), job("/opt/gone"));
    const QList<StartupItem> items = StartupScanner::scan(tree.launchEnvironment());
    ASSERT_EQ(items.size(), 1);
    tree.calls.clear();
    StartupScanner::remove(items.first(), tree.launchEnvironment());
    ASSERT_EQ(tree.calls.size(), 1);
    EXPECT_EQ(tree.calls.first().program, QStringLiteral("/bin/launchctl"));
    EXPECT_EQ(tree.calls.first().arguments,
              (QStringList{"bootout", "gui/501", items.first().plistPath}));
    EXPECT_EQ(tree.sources.trashed, QStringList{items.first().plistPath});
    EXPECT_TRUE(tree.sources.stopped.isEmpty());
}

TEST(StartupRemove, OtherFormatsAreStoppedByTheirManager)
{
    StartupTestTree tree;
    const StartupFolder units{tree.path(QStringLiteral("units")), StartupItem::Scope::user, StartupFormat::systemdUnit};
    const QString file = tree.path(QStringLiteral("units/gone.service"));
    tree.sources.write(file, "x");
    tree.sources.entryKeys.insert(file, {{"Label", "gone.service"}, {"Program", "/opt/gone"}});
    const StartupEnvironment environment = tree.environment({units});
    const QList<StartupItem> items = StartupScanner::scan(environment);
    ASSERT_EQ(items.size(), 1);

    StartupScanner::remove(items.first(), environment);
    EXPECT_TRUE(tree.calls.isEmpty());
    EXPECT_EQ(tree.sources.stopped, (QList<FakeStartupSources::Stop>{{units.path, QStringLiteral("gone.service")}}));
    EXPECT_EQ(tree.sources.trashed, QStringList{file});
}

TEST(StartupRemove, RefusesWhatIsNotAUserLeftoverNow)
{
    StartupTestTree tree;
    tree.write(userAgents + QStringLiteral("gone.plist"), job("/opt/uninstalled/bin/agent"));
    tree.write(QStringLiteral("Library/LaunchAgents/shared-gone.plist"), job("/opt/uninstalled/shared"));
    tree.write(userAgents + QStringLiteral("sub/nested.plist"), job("/opt/uninstalled/nested"));
    tree.write(QStringLiteral("bin/present"), "");
    tree.write(userAgents + QStringLiteral("alive.plist"), job("present"));
    const StartupItem gone = scanned(tree, QStringLiteral("gone"));

    struct Case {
        const char* name;
        StartupItem item;
        std::function<void()> before;
    };
    StartupItem otherScope = scanned(tree, QStringLiteral("shared-gone"));
    StartupItem claimedScope = otherScope;
    claimedScope.scope = StartupItem::Scope::user;
    StartupItem nested = gone;
    nested.plistPath = tree.path(userAgents + QStringLiteral("sub/nested.plist"));
    nested.label = QStringLiteral("nested");
    nested.program = QStringLiteral("/opt/uninstalled/nested");
    StartupItem climbing = gone;
    climbing.plistPath = tree.path(userAgents + QStringLiteral("../LaunchAgents/gone.plist"));
    StartupItem staleProgram = gone;
    staleProgram.program = QStringLiteral("/opt/something/else");
    const QList<Case> cases{
        {"all-users scope", otherScope, {}},
        {"user scope claimed for a file elsewhere", claimedScope, {}},
        {"file in a sub-folder", nested, {}},
        {"path that climbs", climbing, {}},
        {"item that no longer matches the file", staleProgram, {}},
        {"program found on the path", scanned(tree, QStringLiteral("alive")), {}},
        {"file rewritten to a working program", gone,
         [&] { tree.write(userAgents + QStringLiteral("gone.plist"), job("present")); }},
    };
    for (const Case& c : cases) {
        if (c.before) c.before();
        tree.calls.clear();
        StartupScanner::remove(c.item, tree.launchEnvironment());
        EXPECT_TRUE(tree.calls.isEmpty()) << c.name;
        EXPECT_TRUE(tree.sources.trashed.isEmpty()) << c.name;
    }
}

} // namespace
} // namespace orvalis
