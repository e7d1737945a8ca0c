/*
 * Tests StorageScan's search for stale node_modules folders in the user's project roots: how deep
 * and where it looks, how a project's last activity is judged, which root folders are taken, and
 * that a stop request ends the search with nothing. The project helper writes a package with one
 * dependency and back-dates the whole tree. titlesOf reduces results to titles, which callers sort
 * because the search order is not asserted.
 */
#include "app/Core/Storage/StorageScan.h"
#include "tests/Core/Storage/StorageTestHome.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using test::StorageTestHome;

// Keeps the items' order; callers sort the list before comparing.
QStringList titlesOf(const QList<StorageItem>& items)
{
    QStringList titles;
    for (const StorageItem& item : items) titles << item.title;
    return titles;
}

// A project with a node_modules folder, everything aged `daysAgo`.
void project(StorageTestHome& tree, const QByteArray& relative, double daysAgo = 60)
{
    tree.write(relative + "/node_modules/left-pad/index.js", 8'192);
    tree.write(relative + "/package.json", 100);
    // Ageing after writing keeps the fresh write dates from making the project look active.
    tree.ageTree(relative, daysAgo);
}

TEST(StorageProjects, FindsNodeModulesUpToFiveLevelsOutsideHiddenAndNestedFolders)
{
    StorageTestHome tree;
    project(tree, "Projects/one");                       // level 2
    project(tree, "Projects/a/b/c/d");                   // node_modules at level 5
    // This node_modules is one level deeper than the limit.
    project(tree, "Projects/a/b/c/d/e");                 // level 6: never found
    project(tree, "Projects/.hidden/app");
    project(tree, "Projects/one/node_modules/inner");    // inside node_modules
    // The linked node_modules, like the hidden and nested projects, must not appear as an item of
    // its own.
    tree.symlink(tree.path("Projects/one/node_modules"), "Projects/linked/node_modules");
    // Ageing the root again after all writes keeps the new parent folders' dates from counting as
    // activity.
    tree.ageTree("Projects", 60);

    const QList<StorageItem> items = StorageScan::staleNodeModules(std::nullopt, tree.clock.now(), tree.environment());
    QStringList titles = titlesOf(items);
    titles.sort();
    // Titles are project folders relative to the Projects root.
    EXPECT_EQ(titles, (QStringList{"a/b/c/d", "one"}));
    for (const StorageItem& item : items) {
        EXPECT_TRUE(item.id.endsWith(QLatin1String("/node_modules")));
        EXPECT_TRUE(item.detail->startsWith(QLatin1String("~/Projects/")));
    }
}

TEST(StorageProjects, StalenessFollowsTheNewestActivityOfTheProject)
{
    StorageTestHome tree;
    // At 31 and 29 days, the staleness limit lies between these two projects.
    project(tree, "code/old", 31);
    project(tree, "code/recent", 29);
    project(tree, "code/inner-change", 60);
    tree.write("code/inner-change/src/main.js");
    tree.ageTree("code/inner-change", 60);
    // One source file touched a day ago makes the whole project recent.
    tree.age("code/inner-change/src/main.js", 1);
    // A fetch in the enclosing repository counts; node_modules' own date never does.
    project(tree, "code/mono/packages/web", 60);
    tree.write("code/mono/.git/FETCH_HEAD", 10);
    tree.ageTree("code/mono", 60);
    tree.age("code/mono/.git/FETCH_HEAD", 2);
    project(tree, "code/busy-deps", 60);
    // node_modules dated today still leaves busy-deps stale, because its own date is ignored.
    tree.age("code/busy-deps/node_modules", 0);
    tree.age("code", 0);

    const StorageEnvironment environment = tree.environment();
    QStringList titles = titlesOf(StorageScan::staleNodeModules(std::nullopt, tree.clock.now(), environment));
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"busy-deps", "old"}));
    // The newest activity of "old" is 31 × 86,400 seconds before the fake clock's now.
    EXPECT_EQ(StorageScan::lastActivity(tree.path("code/old"), environment),
              tree.clock.now().addingSeconds(-31 * 86'400));
}

TEST(StorageProjects, RootsMatchIgnoringCaseAndLinkedRootsMustBeTheUsersOwn)
{
    StorageTestHome tree;
    project(tree, "GITHUB/tool");
    project(tree, "elsewhere/app");
    tree.symlink(tree.path("elsewhere"), "src");       // inside home: searched
    tree.symlink("/", "Developer");                    // never offers system folders
    tree.symlink(tree.home, "code");                   // nor home itself
    QTemporaryDir outside;
    const QByteArray foreign = outside.path().toUtf8() + "/foreign";
    StorageTestHome::writeAbsolute(foreign + "/app/node_modules/x/index.js", 4'096);
    tree.ageTree("GITHUB", 60);
    tree.ageTree("elsewhere", 60);
    // Only root can give the folder another owner. Without that, the target stays the user's own
    // and is expected first among the roots.
    const bool canChown = ::geteuid() == 0;
    if (canChown) {
        ASSERT_EQ(::chown(foreign.constData(), 65534, 65534), 0);
    }
    tree.symlink(foreign, "Projects");

    const QByteArrayList roots = StorageScan::projectRootFolders(tree.environment());
    // Table order: Projects, src, GitHub; a foreign-owned target outside home is left out.
    QByteArrayList ordered;
    if (!canChown) ordered << foreign;
    ordered << tree.path("elsewhere") << tree.path("GITHUB");
    EXPECT_EQ(roots, ordered);
}

TEST(StorageProjects, AStopRequestGivesNoItems)
{
    StorageTestHome tree;
    project(tree, "Projects/one");
    std::stop_source source;
    source.request_stop();
    // The token is stopped before the search starts.
    EXPECT_TRUE(StorageScan::staleNodeModules(std::nullopt, tree.clock.now(), tree.environment(), source.get_token())
                    .isEmpty());
}

} // namespace
} // namespace orvalis
