/*
 * Tests the standalone rules behind dev server detection. They decide which executables are
 * excluded, derive a runtime from a process name, take the last path component, map a working
 * folder to its service and project folders, and walk a process tree breadth first. ProjectTree
 * builds a temporary home of folders and marker files and calls projectFolders with that home as
 * the limit of the search.
 */
#include "app/Core/DevServers/DevServerRules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace orvalis {
namespace {

using namespace DevServerRules;

TEST(DevServerRules, ExcludesSystemProgramsBundlesAndInfrastructure)
{
    // Excluded are system prefixes, .app bundles and infrastructure names matched
    // case-insensitively as whole names (pasta but not pastabake). Under /usr/lib only systemd's
    // folder counts, and an app inside a framework is kept.
    const struct {
        const char* path;
        bool excluded;
    } cases[] = {
        {"/usr/bin/node", false},
        {"/usr/local/bin/node", false},
        {"/home/ana/.nvm/versions/node/v20/bin/node", false},
        {"", false}, // unreadable: never excluded, not even by the name test
        {"/usr/sbin/nginx", true},
        {"/sbin/rpcbind", true},
        {"/usr/libexec/cups/daemon", true},
        {"/usr/lib/systemd/systemd-resolved", true},
        {"/lib/systemd/systemd-resolved", true},
        {"/System/Library/CoreServices/thing", true},
        {"/Library/Apple/usr/bin/thing", true},
        {"/usr/lib/node_modules/.bin/vite", false}, // only systemd's folder under /usr/lib
        {"/Applications/Editor.app/Contents/MacOS/Editor", true},
        {"/Library/Frameworks/Python.framework/Versions/3.12/Resources/Python.app/Contents/MacOS/Python", false},
        {"/usr/bin/SSHD", true},
        {"/opt/tools/Ngrok", true},
        {"/usr/bin/docker-proxy", true},
        {"/usr/bin/rootlesskit", true},
        {"/usr/bin/pasta", true},
        {"/usr/bin/pastabake", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isExcludedExecutable(QString::fromUtf8(c.path)), c.excluded) << c.path;
}

TEST(DevServerRules, RuntimeIsTheFirstMatchingPrefixOrTheName)
{
    // The first prefix matching case-insensitively gives the lowercase runtime, so NodeMon gives
    // node; with no match the name comes back unchanged, as Hugo shows.
    const struct {
        const char* name;
        const char* runtime;
    } cases[] = {
        {"Python3.12", "python"}, {"redis-server", "redis"}, {"beam.smp", "beam"}, {"vite", "vite"},
        {"node", "node"},         {"MySQLd", "mysqld"},      {"NodeMon", "node"},  {"", ""},
        {"Hugo", "Hugo"},
    };
    for (const auto& c : cases) EXPECT_EQ(runtime(QString::fromUtf8(c.name)), QString::fromUtf8(c.runtime)) << c.name;
}

TEST(DevServerRules, LastPathComponent)
{
    EXPECT_EQ(lastPathComponent(u"/home/ana/web"), "web");
    // A trailing slash is ignored.
    EXPECT_EQ(lastPathComponent(u"/home/ana/web/"), "web");
    EXPECT_EQ(lastPathComponent(u"node"), "node");
    EXPECT_EQ(lastPathComponent(u""), "");
}

class ProjectTree : public ::testing::Test {
protected:
    // Creates folders and, for names ending in '*', an empty file.
    void make(const QStringList& items)
    {
        for (const QString& item : items) {
            const QString path = home + QLatin1Char('/') + item;
            // A trailing '*' marks a file: its parent folders are made, then the path without '*'
            // is opened for writing, leaving an empty file.
            if (item.endsWith(QLatin1Char('*'))) {
                QDir().mkpath(QFileInfo(path).path());
                QFile file(path.chopped(1));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            } else {
                ASSERT_TRUE(QDir().mkpath(path));
            }
        }
    }
    // Returns the service and project folders for a folder under home, with home passed as the
    // limit.
    Folders at(const QString& relative) { return projectFolders(home + QLatin1Char('/') + relative, home); }
    QString path(const QString& relative) { return home + QLatin1Char('/') + relative; }

    QTemporaryDir folder;
    QString home = folder.path();
};

TEST_F(ProjectTree, PackageUnderARepositoryRoot)
{
    make({"code/shop/.git", "code/shop/apps/web/package.json*", "code/shop/apps/web/src"});
    // The package.json folder is the service and the folder holding .git is the project; from the
    // repository root, both are that root.
    EXPECT_EQ(at("code/shop/apps/web/src"), (Folders{path("code/shop/apps/web"), path("code/shop")}));
    EXPECT_EQ(at("code/shop"), (Folders{path("code/shop"), path("code/shop")}));
}

TEST_F(ProjectTree, GitFileOfAWorktreeCountsAndTheHomeIsNeverExamined)
{
    // A .git file, as in a worktree, counts like a .git folder. The home's own markers are
    // ignored, so loose/tmp falls back to itself.
    make({".git", "package.json*", "wt/feature/.git*", "loose/tmp"});
    EXPECT_EQ(at("wt/feature"), (Folders{path("wt/feature"), path("wt/feature")}));
    // The markers in the home folder itself are not looked at.
    EXPECT_EQ(at("loose/tmp"), (Folders{path("loose/tmp"), path("loose/tmp")}));
}

TEST_F(ProjectTree, MarkerWithoutRepositoryMakesBothFoldersTheService)
{
    make({"api/pyproject.toml*", "api/app/routes"});
    // With no .git above, the nearest marker folder is both service and project.
    EXPECT_EQ(at("api/app/routes"), (Folders{path("api"), path("api")}));
}

TEST(DevServerRules, DescendantsWalkBreadthFirstAndSurviveCycles)
{
    // childrenMap inverts child→parent. The walk yields 10, then its children 11 and 12, then
    // grandchild 13, never reaching 20; an unknown pid yields just itself.
    const QHash<int32_t, int32_t> parents{{11, 10}, {12, 10}, {13, 11}, {20, 1}};
    EXPECT_EQ(descendants(10, childrenMap(parents)), (QList<int32_t>{10, 11, 12, 13}));
    EXPECT_EQ(descendants(99, childrenMap(parents)), QList<int32_t>{99});

    // 30 → 31 → 32 → 30, and a process that names itself its parent.
    const QHash<int32_t, int32_t> looping{{31, 30}, {32, 31}, {30, 32}, {40, 40}};
    EXPECT_EQ(descendants(30, childrenMap(looping)), (QList<int32_t>{30, 31, 32}));
    EXPECT_EQ(descendants(40, childrenMap(looping)), QList<int32_t>{40});
}

} // namespace
} // namespace orvalis
