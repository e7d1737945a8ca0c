/*
 * Checks that StartupScanner::remove stops and trashes only those user-scope startup files whose
 * program has gone, using an in-memory tree of startup folders. Items come from
 * StartupScanner::scan over the tree's environment, and remove gets an environment built from the
 * same tree. The fake sources record every stop and every trash, so each test reads those two
 * lists afterwards. One test removes two real leftovers; the other passes items that no longer
 * qualify or that were altered by hand, and expects both lists to stay empty.
 */
#include "app/Core/Startup/StartupScanner.h"
#include "tests/Core/Startup/StartupTestTree.h"

namespace orvalis {
namespace {

using test::StartupTestTree;

// Every entry built here has the given label and program and the same two flags, true then false.
StartupEntry entry(const char* label, const char* program)
{
    return {QString::fromUtf8(label), QString::fromUtf8(program), true, false};
}

// Runs a fresh scan and returns the first item with that label. If none matches, it records a
// non-fatal failure and returns a default item, so the test still runs on.
StartupItem scanned(StartupTestTree& tree, const QString& label)
{
    for (const StartupItem& item : StartupScanner::scan(tree.environment()))
        if (item.label == label) return item;
    ADD_FAILURE() << qPrintable(label) << " not scanned";
    return {};
}

TEST(StartupRemove, UserLeftoversAreStoppedByTheirManagerAndTrashed)
{
    StartupTestTree tree;
    // Neither /opt program exists in the tree, so both files scan as leftovers.
    tree.entry(QStringLiteral("user-units/gone.service"), entry("gone.service", "/opt/gone"));
    tree.entry(QStringLiteral("autostart/gone.desktop"), entry("gone", "/opt/gone-tray"));
    const StartupEnvironment environment = tree.environment();
    const QList<StartupItem> items = StartupScanner::scan(environment);
    ASSERT_EQ(items.size(), 2);

    // Each item is removed with the same environment it was scanned from.
    for (const StartupItem& item : items) StartupScanner::remove(item, environment);
    // Each stop names the file's folder and its file name. The autostart entry comes first because
    // both items are leftovers and "gone" sorts before "gone.service".
    EXPECT_EQ(tree.sources.stopped, (QList<FakeStartupSources::Stop>{{tree.path(QStringLiteral("autostart")),
                                                                       QStringLiteral("gone.desktop")},
                                                                      {tree.path(QStringLiteral("user-units")),
                                                                       QStringLiteral("gone.service")}}));
    // Files are trashed in the same order as the items.
    EXPECT_EQ(tree.sources.trashed, (QStringList{items.at(0).filePath, items.at(1).filePath}));
}

TEST(StartupRemove, RefusesWhatIsNotAUserLeftoverNow)
{
    StartupTestTree tree;
    // A real user-scope leftover, used as the base for the altered copies below.
    tree.entry(QStringLiteral("user-units/gone.service"), entry("gone.service", "/opt/uninstalled/bin/agent"));
    // Files in shared-units get the allUsers scope from their folder.
    tree.entry(QStringLiteral("shared-units/shared-gone.service"), entry("shared-gone.service", "/opt/uninstalled/shared"));
    tree.entry(QStringLiteral("user-units/sub/nested.service"), entry("nested.service", "/opt/uninstalled/nested"));
    // bin is the environment's search path, so the bare program name "present" resolves there.
    tree.write(QStringLiteral("bin/present"), "");
    tree.entry(QStringLiteral("user-units/alive.service"), entry("alive.service", "present"));
    const StartupItem gone = scanned(tree, QStringLiteral("gone.service"));

    struct Case {
        const char* name;
        StartupItem item;
        std::function<void()> before;
    };
    StartupItem otherScope = scanned(tree, QStringLiteral("shared-gone.service"));
    // Same file, but the item claims user scope. The expectation is that remove judges by where
    // the file lies, not by the item's own scope field.
    StartupItem claimedScope = otherScope;
    claimedScope.scope = StartupItem::Scope::user;
    // Built by hand, because the test does not rely on scan returning files from sub-folders.
    StartupItem nested = gone;
    nested.filePath = tree.path(QStringLiteral("user-units/sub/nested.service"));
    nested.label = QStringLiteral("nested.service");
    nested.program = QStringLiteral("/opt/uninstalled/nested");
    StartupItem climbing = gone;
    // Resolves to the same file, but the path goes through "..".
    climbing.filePath = tree.path(QStringLiteral("user-units/../user-units/gone.service"));
    StartupItem staleProgram = gone;
    // Scanned data that no longer matches what the file now says.
    staleProgram.program = QStringLiteral("/opt/something/else");
    const QList<Case> cases{
        {"all-users scope", otherScope, {}},
        {"user scope claimed for a file elsewhere", claimedScope, {}},
        {"file in a sub-folder", nested, {}},
        {"path that climbs", climbing, {}},
        {"item that no longer matches the file", staleProgram, {}},
        {"program found on the path", scanned(tree, QStringLiteral("alive.service")), {}},
        {"file rewritten to a working program", gone,
         [&] { tree.entry(QStringLiteral("user-units/gone.service"), entry("gone.service", "present")); }},
    };
    // The stopped and trashed lists build up over the whole loop. A wrong removal in one case
    // would therefore also fail every case after it.
    for (const Case& c : cases) {
        // Only the last case has a before step. Its rewrite of gone.service stays in the tree, so
        // it must run after the cases that copy gone.
        if (c.before) c.before();
        StartupScanner::remove(c.item, tree.environment());
        EXPECT_TRUE(tree.sources.stopped.isEmpty()) << c.name;
        EXPECT_TRUE(tree.sources.trashed.isEmpty()) << c.name;
    }
}

} // namespace
} // namespace orvalis
