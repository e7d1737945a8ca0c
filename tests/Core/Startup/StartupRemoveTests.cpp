#include "app/Core/Startup/StartupScanner.h"
#include "tests/Core/Startup/StartupTestTree.h"

namespace orvalis {
namespace {

using test::StartupTestTree;

const QString userUnits = QStringLiteral("home/.config/systemd/user/");
const QString userAutostart = QStringLiteral("home/.config/autostart/");

StartupItem scanned(StartupTestTree& tree, const QString& label)
{
    for (const StartupItem& item : StartupScanner::scan(tree.linuxEnvironment()))
        if (item.label == label) return item;
    ADD_FAILURE() << qPrintable(label) << " not scanned";
    return {};
}

TEST(StartupRemove, StopsAndTrashesAUserLeftover)
{
    StartupTestTree tree;
    tree.write(userUnits + QStringLiteral("gone.service"), "[Service]\nExecStart=/opt/uninstalled/bin/agent\n");
    tree.write(userAutostart + QStringLiteral("gone.desktop"), "[Desktop Entry]\nExec=/opt/uninstalled/bin/tray\n");

    const StartupItem unit = scanned(tree, QStringLiteral("gone.service"));
    const StartupItem entry = scanned(tree, QStringLiteral("gone"));
    tree.calls.clear();
    StartupScanner::remove(unit, tree.linuxEnvironment());
    StartupScanner::remove(entry, tree.linuxEnvironment());

    ASSERT_EQ(tree.calls.size(), 1);
    EXPECT_EQ(tree.calls.first().program, QStringLiteral("/usr/bin/systemctl"));
    EXPECT_EQ(tree.calls.first().arguments,
              (QStringList{"--user", "disable", "--now", "--", "gone.service"}));
    EXPECT_EQ(tree.trashed, (QStringList{unit.plistPath, entry.plistPath}));
}

TEST(StartupRemove, LaunchJobsAreBootedOutOfTheUsersDomain)
{
    StartupTestTree tree;
    tree.write(QStringLiteral("home/Library/LaunchAgents/com.example.gone.plist"),
               "<plist><dict><key>Program</key><string>/opt/gone</string></dict></plist>");
    const QList<StartupItem> items = StartupScanner::scan(tree.launchEnvironment());
    ASSERT_EQ(items.size(), 1);
    tree.calls.clear();
    StartupScanner::remove(items.first(), tree.launchEnvironment());
    ASSERT_EQ(tree.calls.size(), 1);
    EXPECT_EQ(tree.calls.first().program, QStringLiteral("/bin/launchctl"));
    EXPECT_EQ(tree.calls.first().arguments,
              (QStringList{"bootout", "gui/501", items.first().plistPath}));
    EXPECT_EQ(tree.trashed, QStringList{items.first().plistPath});
}

TEST(StartupRemove, RefusesWhatIsNotAUserLeftoverNow)
{
    StartupTestTree tree;
    tree.write(userUnits + QStringLiteral("gone.service"), "[Service]\nExecStart=/opt/uninstalled/bin/agent\n");
    tree.write(QStringLiteral("etc/systemd/user/shared-gone.service"), "[Service]\nExecStart=/opt/uninstalled/shared\n");
    tree.write(userUnits + QStringLiteral("sub/nested.service"), "[Service]\nExecStart=/opt/uninstalled/nested\n");
    tree.write(QStringLiteral("bin/present"), "");
    tree.write(userUnits + QStringLiteral("alive.service"), "[Service]\nExecStart=present\n");
    const StartupItem gone = scanned(tree, QStringLiteral("gone.service"));

    struct Case {
        const char* name;
        StartupItem item;
        std::function<void()> before;
    };
    StartupItem otherScope = scanned(tree, QStringLiteral("shared-gone.service"));
    StartupItem claimedScope = otherScope;
    claimedScope.scope = StartupItem::Scope::user;
    StartupItem nested = gone;
    nested.plistPath = tree.path(userUnits + QStringLiteral("sub/nested.service"));
    nested.label = QStringLiteral("nested.service");
    nested.program = QStringLiteral("/opt/uninstalled/nested");
    StartupItem climbing = gone;
    climbing.plistPath = tree.path(userUnits + QStringLiteral("../user/gone.service"));
    StartupItem staleProgram = gone;
    staleProgram.program = QStringLiteral("/opt/something/else");
    const QList<Case> cases{
        {"all-users scope", otherScope, {}},
        {"user scope claimed for a file elsewhere", claimedScope, {}},
        {"file in a sub-folder", nested, {}},
        {"path that climbs", climbing, {}},
        {"item that no longer matches the file", staleProgram, {}},
        {"program found on the path", scanned(tree, QStringLiteral("alive.service")), {}},
        {"file rewritten to a working program", gone,
         [&] { tree.write(userUnits + QStringLiteral("gone.service"), "[Service]\nExecStart=present\n"); }},
    };
    for (const Case& c : cases) {
        if (c.before) c.before();
        tree.calls.clear();
        StartupScanner::remove(c.item, tree.linuxEnvironment());
        EXPECT_TRUE(tree.calls.isEmpty()) << c.name;
        EXPECT_TRUE(tree.trashed.isEmpty()) << c.name;
    }
}

} // namespace
} // namespace orvalis
