/*
 * Tests that what StorageScan offers can really be reached and moved: folders resolved through a
 * linked home, download folders at or above home, caches under a moved XDG cache folder, places on
 * another file system or holding a mount, and leftover Trash records. ScopedVariables sets or
 * clears the XDG variables for one test. ReachHome resolves the user folders with LinuxUserFolders
 * for a given home, builds a LinuxTrashCan under the data folder, and hands it to the environment.
 * resolvedAt therefore comes before offered or noteOf.
 */
#include "app/Core/Storage/StorageReach.h"
#include "app/Core/Storage/StorageScan.h"
#include "platform/linux/storage/LinuxTrashCan.h"
#include "platform/linux/storage/LinuxUserFolders.h"
#include "tests/Core/Storage/StorageTestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvalis {
namespace {

using test::ScopedVariables;
using test::StorageTestHome;

QByteArray realPath(const QByteArray& path)
{
    // Gives the canonical path when it resolves and the path unchanged otherwise, so expectations
    // match where temporary folders really are.
    return LinuxFileTree().resolve(path).value_or(path);
}

// A fake home whose folders come from the XDG variables the test sets, resolved as the app
// resolves them, with a real Trash below its data folder.
struct ReachHome : StorageTestHome {
    QByteArray base = realPath(root.path().toUtf8());
    // The environment holds only a raw pointer to this object, and the next resolvedAt destroys
    // the old one. An environment is therefore valid only until the fixture is destroyed or
    // resolved again.
    std::unique_ptr<LinuxTrashCan> trash;
    UserFolders folders;

    // The mount table defaults to the process's own; tests pass a file they wrote to describe
    // mounts.
    StorageEnvironment resolvedAt(const QByteArray& databaseHome, QByteArray mountTable = "/proc/self/mountinfo")
    {
        folders = LinuxUserFolders::forHome(databaseHome, ::getuid());
        trash = std::make_unique<LinuxTrashCan>(folders.dataHome + "/Trash", ::getuid(), mountTable);
        StorageEnvironment result = environment(folders);
        result.trash = trash.get();
        return result;
    }

    // Collects the first URL path of each offered item, or an empty list when there is no
    // category.
    QList<QByteArray> offered(StorageKind kind, const StorageEnvironment& environment) const
    {
        QList<QByteArray> paths;
        if (const auto category = StorageScan::scan(kind, environment))
            for (const StorageItem& item : category->items) paths << item.urls.constFirst().path;
        return paths;
    }

    static std::optional<QString> noteOf(StorageKind kind, const StorageEnvironment& environment)
    {
        const auto category = StorageScan::scan(kind, environment);
        return category ? category->note : std::nullopt;
    }
};

// Clearing all three variables makes the data, cache and config folders fall back to their places
// under home.
const ScopedVariables::Values kDefaultFolders{
    {"XDG_DATA_HOME", std::nullopt}, {"XDG_CACHE_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};

TEST(StorageReach, AHomeThroughALinkOffersWhatTheCleanUpMoves)
{
    ReachHome tree;
    ScopedVariables variables(kDefaultFolders);
    const QByteArray linkedHome = tree.base + "/link-home";
    // The home is reached through this link, while expectations use its real path.
    ASSERT_EQ(::symlink(tree.home.constData(), linkedHome.constData()), 0);
    tree.write(".npm/_cacache/content/aa", 120'000);
    tree.write(".cache/pip/http/bb", 60'000);
    // A cache folder that is a link to the user's own folder elsewhere cannot be reached
    // without following a link below home.
    StorageTestHome::writeAbsolute(tree.base + "/cargo-data/registry/cache/crate", 30'000);
    // .cargo leads out of home to a folder elsewhere.
    ASSERT_EQ(::symlink((tree.base + "/cargo-data").constData(), tree.path(".cargo").constData()), 0);

    const StorageEnvironment environment = tree.resolvedAt(linkedHome);
    const QByteArray home = realPath(tree.home);
    // Resolution goes through the link, so every folder is under the real home.
    EXPECT_EQ(tree.folders.home, home);
    EXPECT_EQ(tree.folders.cacheHome, home + "/.cache");
    EXPECT_EQ(tree.offered(StorageKind::npm, environment), QList<QByteArray>{home + "/.npm/_cacache"});
    EXPECT_EQ(tree.offered(StorageKind::pip, environment), QList<QByteArray>{home + "/.cache/pip"});
    // The cargo cache is not offered, and the note says why.
    EXPECT_TRUE(tree.offered(StorageKind::cargo, environment).isEmpty());
    EXPECT_EQ(ReachHome::noteOf(StorageKind::cargo, environment),
              QStringLiteral("Left out ~/.cargo/registry/cache: the way to it passes through a symbolic link."));

    // Everything offered moves, and Empty Trash then removes it all.
    QList<StorageItem> chosen;
    qint64 offeredBytes = 0;
    for (StorageKind kind : {StorageKind::npm, StorageKind::pip}) chosen += StorageScan::scan(kind, environment)->items;
    for (const StorageItem& item : chosen) offeredBytes += item.bytes;
    // Moving to the trash leaves nothing behind, and the moved bytes equal both the offered total
    // and the disk usage under Trash/files.
    const StorageCleanReport moved = StorageScan::perform(StorageAction::trash(), chosen, environment);
    EXPECT_TRUE(moved.left.isEmpty());
    EXPECT_EQ(moved.moved, offeredBytes);
    const QByteArray trashFiles = tree.folders.dataHome + "/Trash/files";
    EXPECT_EQ(moved.moved, test::diskUsage(trashFiles + "/_cacache") + test::diskUsage(trashFiles + "/pip"));
    const auto inTrash = StorageScan::scan(StorageKind::trash, environment);
    ASSERT_TRUE(inTrash);
    const qint64 before = test::diskUsage(trashFiles);
    const StorageCleanReport emptied = StorageScan::perform(StorageAction::emptyTrash(), inTrash->items, environment);
    // The bytes reported as removed must be within 1% of the actual drop in the trash folder's
    // disk usage.
    EXPECT_NEAR(double(emptied.removed), double(before - test::diskUsage(trashFiles)), 0.01 * double(emptied.removed));
    // Once emptied, the trash yields no category.
    EXPECT_EQ(StorageScan::scan(StorageKind::trash, environment), std::nullopt);
}

TEST(StorageReach, ADownloadFolderAtOrAboveHomeMeansNoDownloads)
{
    ReachHome tree;
    ScopedVariables variables(kDefaultFolders);
    // A removed Downloads folder: the desktop rewrites the entry as "$HOME/".
    tree.write("backup.img", 0);
    // The space is allocated, so the file takes 520,000,000 bytes of real disk blocks. It is then
    // dated 90 days back, which matters when it is offered from the linked folder below.
    const int fd = ::open(tree.path("backup.img").constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, 520'000'000), 0);
    ::close(fd);
    tree.age("backup.img", 90);

    // An empty expectation means no download folder. "$HOME/", "$HOME", "/" and home's parent are
    // all rejected; Fetched is kept, and Linked resolves to its target.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", ""},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", ""},
        {"XDG_DOWNLOAD_DIR=\"/\"\n", ""},
        {"XDG_DOWNLOAD_DIR=\"" + tree.base + "\"\n", ""},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", realPath(tree.home) + "/Fetched"},
        // A download folder that is a link to the user's own folder is used where it leads.
        {"XDG_DOWNLOAD_DIR=\"$HOME/Linked\"\n", tree.base + "/downloads-disk"},
    };
    tree.makeFolder("Fetched");
    StorageTestHome::makeFolders(tree.base + "/downloads-disk");
    tree.symlink(tree.base + "/downloads-disk", "Linked");
    for (const auto& [line, expected] : cases) {
        // writeAbsolute makes the config folder and file, and QFile then replaces its contents
        // with the case's line.
        StorageTestHome::writeAbsolute(tree.path(".config/user-dirs.dirs"), 0);
        QFile file(QString::fromUtf8(tree.path(".config/user-dirs.dirs")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(line);
        file.close();
        const StorageEnvironment environment = tree.resolvedAt(tree.home);
        EXPECT_EQ(tree.folders.downloads, expected) << line.constData();
        // The file lies in home itself, so no case offers any downloads.
        EXPECT_EQ(StorageScan::scan(StorageKind::downloads, environment), std::nullopt) << line.constData();
    }
    // The same file in the linked download folder is offered there, and moves from there.
    const QByteArray offered = tree.base + "/downloads-disk/backup.img";
    // Moving the file into the linked target makes it a candidate there.
    ASSERT_EQ(::rename(tree.path("backup.img").constData(), offered.constData()), 0);
    const StorageEnvironment linked = tree.resolvedAt(tree.home);
    const auto category = StorageScan::scan(StorageKind::downloads, linked);
    ASSERT_TRUE(category);
    ASSERT_EQ(category->items.size(), 1);
    EXPECT_EQ(category->items[0].urls[0].path, offered);
    const StorageCleanReport report = StorageScan::perform(StorageAction::trash(), category->items, linked);
    EXPECT_TRUE(report.left.isEmpty());
    EXPECT_EQ(report.moved, category->bytes);
    EXPECT_EQ(report.moved, test::diskUsage(tree.folders.dataHome + "/Trash/files/backup.img"));
    // A table built by hand with home as the download folder gives nothing either.
    StorageEnvironment byHand = tree.environment();
    // A table built by hand skips LinuxUserFolders, so this checks that the scan enforces the rule
    // too.
    byHand.places.downloads = tree.home;
    EXPECT_EQ(StorageScan::scan(StorageKind::downloads, byHand), std::nullopt);
}

TEST(StorageReach, PackageCachesFollowTheCacheFolderWhereverItIs)
{
    ReachHome tree;
    const QByteArray cache = tree.base + "/xdg-cache";
    // The cache folder is outside home, while the data and config folders stay at their defaults.
    ScopedVariables variables({{"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt},
                               {"XDG_CACHE_HOME", cache}});
    const std::pair<StorageKind, QByteArray> caches[] = {
        {StorageKind::pip, "pip"}, {StorageKind::uv, "uv"},     {StorageKind::go, "go-build"},
        {StorageKind::yarn, "yarn"}, {StorageKind::pnpm, "pnpm"},
    };
    // Each known tool gets its own folder, plus one unknown folder that only appCaches should
    // offer.
    for (const auto& [kind, name] : caches) StorageTestHome::writeAbsolute(cache + '/' + name + "/blob", 40'000);
    StorageTestHome::writeAbsolute(cache + "/some-app/blob", 40'000);
    const StorageEnvironment environment = tree.resolvedAt(tree.home);
    for (const auto& [kind, name] : caches)
        EXPECT_EQ(tree.offered(kind, environment), QList<QByteArray>{cache + '/' + name}) << name.constData();
    EXPECT_EQ(tree.offered(StorageKind::appCaches, environment), QList<QByteArray>{cache + "/some-app"});

    // The cache folder is trusted as it is, so its caches move from there.
    const StorageItem pip = StorageScan::scan(StorageKind::pip, environment)->items.constFirst();
    const StorageCleanReport report = StorageScan::perform(StorageAction::trash(), {pip}, environment);
    EXPECT_TRUE(report.left.isEmpty());
    EXPECT_EQ(report.moved, pip.bytes);
    EXPECT_EQ(report.moved, test::diskUsage(tree.folders.dataHome + "/Trash/files/pip"));
}

TEST(StorageReach, PlacesOnAnotherDriveOrHoldingAMountAreLeftOutAndSaidSo)
{
    ReachHome tree;
    QTemporaryDir shared(QStringLiteral("/dev/shm/orvalis-test-XXXXXX"));
    const std::optional<FileStat> sharedStat = LinuxFileTree().stat(shared.path().toUtf8());
    // The test is skipped when /dev/shm cannot be used or is on the same device as home.
    if (!shared.isValid() || !sharedStat || sharedStat->device == LinuxFileTree().stat(tree.home)->device)
        GTEST_SKIP() << "no second file system to put a cache folder on";
    const QByteArray cache = realPath(shared.path().toUtf8());
    ScopedVariables variables({{"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt},
                               {"XDG_CACHE_HOME", cache}});
    StorageTestHome::writeAbsolute(cache + "/pip/blob", 40'000);
    StorageEnvironment environment = tree.resolvedAt(tree.home);
    // A cache on another device than the Trash is not offered. Its note shows the full path, since
    // it is outside home.
    EXPECT_TRUE(tree.offered(StorageKind::pip, environment).isEmpty());
    EXPECT_EQ(ReachHome::noteOf(StorageKind::pip, environment),
              QStringLiteral("Left out %1/pip: it is on another drive than the Trash.").arg(QString::fromUtf8(cache)));

    // A folder with a drive mounted inside: the scan sees the mount point, the move the table.
    tree.write(".cache/app/mnt/inside", 8'192);
    tree.write(".cache/app/own", 8'192);
    tree.write(".cache/tool/deep/mnt/inside", 8'192);
    const QByteArray home = realPath(tree.home);
    const QByteArray table = tree.base + "/mountinfo";
    StorageTestHome::writeAbsolute(table, 0);
    QFile file(QString::fromUtf8(table));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each mountinfo line gives the mount point in its fifth field. The second line mounts
    // something at ~/.cache/tool/deep/mnt, and "\040" stands for an escaped space.
    file.write("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
               "40 22 0:41 / " + home + "/.cache/tool/deep/mnt rw - tmpfs tmpfs rw\n"
               "41 22 0:42 / /media/my\\040disk rw - vfat /dev/sdb1 rw\n");
    file.close();
    EXPECT_EQ(LinuxTrashCan::mountPoints("41 22 0:42 / /media/my\\040disk rw - vfat /dev/sdb1 rw\n"),
              QByteArrayList{"/media/my disk"});
    {
        // XDG_CACHE_HOME is cleared only while resolving, so the cache folder is ~/.cache. The
        // variable is restored when the block ends.
        ScopedVariables homeCache({{"XDG_CACHE_HOME", std::nullopt}});
        environment = tree.resolvedAt(tree.home, table);
    }
    // The fake file tree reports app/mnt as a mount root, so the scan leaves app out. The mount
    // under tool is only in the table, so tool is offered but refused when moved.
    tree.files.mountRoots.insert(home + "/.cache/app/mnt");
    EXPECT_EQ(tree.offered(StorageKind::appCaches, environment), QList<QByteArray>{home + "/.cache/tool"});
    EXPECT_TRUE(ReachHome::noteOf(StorageKind::appCaches, environment)
                    .value_or(QString())
                    .endsWith(QLatin1String("Left out ~/.cache/app: a drive is mounted inside it.")))
        << ReachHome::noteOf(StorageKind::appCaches, environment).value_or(QString()).toStdString();
    const StorageItem tool = StorageScan::scan(StorageKind::appCaches, environment)->items.constFirst();
    const StorageCleanReport report = StorageScan::perform(StorageAction::trash(), {tool}, environment);
    // Nothing moves or is removed, and one obstacle names the tool folder; the file inside the
    // mount is still there.
    EXPECT_EQ(report, (StorageCleanReport{0, 0, {{home + "/.cache/tool", StorageObstacle::holdsMount}}}));
    EXPECT_TRUE(LinuxFileTree().stat(home + "/.cache/tool/deep/mnt/inside"));
    // With the list doubled, the first obstacle is described and the rest are counted as "1 more
    // item".
    EXPECT_EQ(leftBehindText(report.left + report.left, environment.places),
              QStringLiteral("Left ~/.cache/tool where it is: a drive is mounted inside it. 1 more item stayed too."));
}

TEST(StorageReach, RecordsWithoutTheirEntryAreTidiedOnceAMinuteOld)
{
    ReachHome tree;
    ScopedVariables variables(kDefaultFolders);
    const StorageEnvironment environment = tree.resolvedAt(tree.home);
    const QByteArray trash = tree.folders.dataHome + "/Trash";
    // Writes a .trashinfo record and sets its date the given number of seconds back.
    const auto record = [&](const QByteArray& name, qint64 secondsAgo) {
        StorageTestHome::writeAbsolute(trash + "/info/" + name + ".trashinfo", 60);
        StorageTestHome::touchAgo(trash + "/info/" + name + ".trashinfo", secondsAgo);
    };
    record("orphan", 90);       // a killed mover's record
    record("kept", 90);         // its entry is there
    record("just-written", 0);  // a mover may still be renaming its entry
    StorageTestHome::writeAbsolute(trash + "/files/kept", 4'096);
    const auto exists = [&](const QByteArray& name) { return LinuxFileTree().stat(trash + "/info/" + name + ".trashinfo").has_value(); };

    // Scanning the trash removes the 90-second-old record with no entry. It keeps the one whose
    // entry exists and the one too new to judge.
    ASSERT_TRUE(StorageScan::scan(StorageKind::trash, environment));
    EXPECT_FALSE(exists("orphan"));
    EXPECT_TRUE(exists("kept"));
    EXPECT_TRUE(exists("just-written"));
    // A clean-up tidies too, once the record is old enough.
    StorageTestHome::touchAgo(trash + "/info/just-written.trashinfo", 90);
    // Emptying with no items still tidies the record, now that it is old enough.
    StorageScan::perform(StorageAction::emptyTrash(), {}, environment);
    EXPECT_FALSE(exists("just-written"));
    EXPECT_TRUE(exists("kept"));
}

} // namespace
} // namespace orvalis
