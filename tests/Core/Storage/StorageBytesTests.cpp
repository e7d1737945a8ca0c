/*
 * Checks that the byte figures StorageScan reports agree, within one percent, with what the disk
 * really uses under a real temporary home. It compares three figures against test::diskUsage. The
 * first is size on built trees. The second is the bytes moved when one package's node_modules is
 * trashed. The third is the bytes freed by emptying the trash when some entries were put back or
 * are still hard-linked elsewhere. Trashing a package's modules must also leave that package
 * folder's modification time as it was, so a later scan still finds the rest of the project stale.
 */
#include "app/Core/Storage/StorageScan.h"
#include "platform/linux/storage/LinuxTrashCan.h"
#include "tests/Core/Storage/StorageTestHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvalis {
namespace {

using test::StorageTestHome;
using test::TrashHome;

// Fails when the disk figure is zero or less, so an empty measurement cannot pass. The bound is
// relative: with 100000 bytes on disk, any figure from 99000 to 101000 passes.
void expectWithinOnePercent(qint64 reported, qint64 onDisk, const char* what)
{
    EXPECT_GT(onDisk, 0) << what;
    EXPECT_LE(std::abs(double(reported - onDisk)), 0.01 * double(onDisk)) << what << ": " << reported << " vs " << onDisk;
}

// Trees shaped like what the cleaner meets: folder blocks weigh most where files are small.
TEST(StorageBytes, SizesMatchDiskUsage)
{
    // Each named builder fills a fresh home, and the whole tree is measured both ways.
    const std::pair<const char*, std::function<void(StorageTestHome&)>> trees[] = {
        {"package tree",
         [](StorageTestHome& tree) {
             // Forty packages with three files each; index.js grows by 900 bytes per package. Each
             // package also gets a relative link in .bin back to its index.js. Counting the link
             // targets would count those files twice.
             for (int package = 0; package < 40; ++package) {
                 const QByteArray base = "tree/node_modules/pkg" + QByteArray::number(package);
                 tree.write(base + "/package.json", 700);
                 tree.write(base + "/lib/index.js", 3'000 + 900 * package);
                 tree.write(base + "/lib/util/helpers.js", 1'500);
                 tree.symlink("../pkg" + QByteArray::number(package) + "/lib/index.js",
                              "tree/node_modules/.bin/run" + QByteArray::number(package));
             }
         }},
        {"many small files",
         [](StorageTestHome& tree) {
             // 2000 files of 100 bytes. Because 150 and 7 share no factor, the files spread over
             // 1050 folder pairs (for example i=151 goes to d1/e4/f151). Folder blocks then weigh
             // as much as the file data.
             for (int i = 0; i < 2'000; ++i)
                 tree.write("tree/d" + QByteArray::number(i % 150) + "/e" + QByteArray::number(i % 7) + "/f"
                                + QByteArray::number(i),
                            100);
         }},
    };
    for (const auto& [name, build] : trees) {
        StorageTestHome tree;
        build(tree);
        expectWithinOnePercent(StorageScan::size(tree.path("tree"), tree.files), test::diskUsage(tree.path("tree")), name);
    }
}

// A monorepo: the root's dependencies and each package's. Moving one package's node_modules
// reports that folder's bytes, and the move itself does not make the monorepo look active.
TEST(StorageBytes, MovingOnePackagesModulesReportsItsBytesAndKeepsTheProjectStale)
{
    TrashHome tree;
    // The root and two packages each get a package.json and 30 dependencies of 2000+100·i bytes.
    for (const QByteArray& project : {QByteArray("Projects/mono"), QByteArray("Projects/mono/packages/a"),
                                      QByteArray("Projects/mono/packages/b")}) {
        tree.write(project + "/package.json", 300);
        for (int i = 0; i < 30; ++i)
            tree.write(project + "/node_modules/dep" + QByteArray::number(i) + "/index.js", 2'000 + 100 * i);
    }
    // The 8 MB blob keeps the root's share far above package a's, so the category total is much
    // larger than the moved bytes.
    tree.write("Projects/mono/node_modules/huge/blob", 8'000'000);
    // Ages every file by 60 days so all three node_modules folders scan as stale.
    tree.ageTree("Projects", 60);
    const StorageEnvironment environment = tree.cleaning();
    const auto before = StorageScan::scan(StorageKind::nodeModules, environment);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->items.size(), 3);
    const auto chosen = std::find_if(before->items.cbegin(), before->items.cend(), [&](const StorageItem& item) {
        return item.urls[0].path == tree.path("Projects/mono/packages/a/node_modules");
    });
    ASSERT_NE(chosen, before->items.cend());
    // Measured before the move, while the folder is still at its path.
    const qint64 measured = test::diskUsage(chosen->urls[0].path);
    // Removing an entry from a folder normally updates that folder's modification time. The check
    // below expects the package folder's time to read as it did before.
    const auto packageDate = LinuxFileTree().stat(tree.path("Projects/mono/packages/a"))->modified;

    const StorageCleanReport report = StorageScan::perform(StorageAction::trash(), {*chosen}, environment);
    EXPECT_TRUE(report.left.isEmpty());
    // The moved figure is the item's scanned bytes, not a new measurement.
    EXPECT_EQ(report.moved, chosen->bytes);
    expectWithinOnePercent(report.moved, test::diskUsage(tree.trashed("node_modules")), "moved");
    expectWithinOnePercent(report.moved, measured, "measured before");
    // The whole category is 30 times larger; only the package's share moved.
    EXPECT_LT(report.moved * 10, before->bytes);

    EXPECT_EQ(LinuxFileTree().stat(tree.path("Projects/mono/packages/a"))->modified, packageDate);
    // A second scan must still list the other two stale folders. It is sorted so the comparison
    // does not depend on scan order.
    const auto after = StorageScan::scan(StorageKind::nodeModules, environment);
    ASSERT_TRUE(after);
    QByteArrayList left;
    for (const StorageItem& item : after->items) left << item.urls[0].path;
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (QByteArrayList{tree.path("Projects/mono/node_modules"),
                                    tree.path("Projects/mono/packages/b/node_modules")}));
}

// Empty Trash counts what its deletions gave back: an entry put back meanwhile, or a file
// written elsewhere meanwhile, changes nothing in the figure.
TEST(StorageBytes, EmptyingCountsWhatLeftTheDisk)
{
    TrashHome tree;
    // Two folders of 200 parts each, from 1000 to 8363 bytes, about 936000 bytes of data per
    // folder.
    for (const QByteArray name : {"old-build", "restored"})
        for (int i = 0; i < 200; ++i) tree.write(name + "/part" + QByteArray::number(i), 1'000 + 37 * i);
    tree.write("linked/original", 90'000);
    const StorageEnvironment environment = tree.cleaning();
    QList<StorageItem> items;
    // Each folder becomes an app-cache item so it can be trashed the usual way before the trash is
    // scanned.
    for (const QByteArray name : {"old-build", "restored", "linked"})
        items << *StorageScan::fileItem(StorageKind::appCaches, tree.path(name), QString(), {}, {}, environment);
    ASSERT_TRUE(StorageScan::perform(StorageAction::trash(), items, environment).left.isEmpty());
    // A second link outside the Trash keeps this file's blocks on the disk.
    ASSERT_EQ(::link(tree.trashed("linked/original").constData(), tree.path("kept-link").constData()), 0);

    const auto inTrash = StorageScan::scan(StorageKind::trash, environment);
    ASSERT_TRUE(inTrash);
    // Put back after the scan, so the scanned item still names an entry that emptying no longer
    // finds.
    ASSERT_EQ(::rename(tree.trashed("restored").constData(), tree.path("restored").constData()), 0);
    const QByteArray files = tree.path(".local/share/Trash/files");
    // Measured just before emptying, so the difference shows only what the emptying freed.
    const qint64 before = test::diskUsage(files);
    const StorageCleanReport report = StorageScan::perform(StorageAction::emptyTrash(), inTrash->items, environment);
    // du counts the doubly linked file inside the Trash, but its blocks stay with the other link.
    const qint64 gone = before - test::diskUsage(files) - LinuxFileTree().stat(tree.path("kept-link"))->allocatedBytes;
    expectWithinOnePercent(report.removed, gone, "emptied");
    // Of roughly 1.96 MB of data in the trash, only old-build's roughly 936000 bytes can leave the
    // disk, which is under two thirds.
    EXPECT_LT(report.removed, inTrash->bytes * 2 / 3);
    EXPECT_TRUE(TrashHome::exists(tree.path("restored/part199")));
    EXPECT_TRUE(TrashHome::exists(tree.path("kept-link")));
}

} // namespace
} // namespace orvalis
