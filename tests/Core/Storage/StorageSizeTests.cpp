/*
 * Checks that StorageScan measures what a path occupies on disk and not its length, building real
 * files, links, hard links and a sparse file in a temporary home from StorageTestHome. Each figure
 * is held against the allocatedBytes that LinuxFileTree reports entry by entry, while StorageScan
 * reads through the home's BirthTimeFileTree. The same fixture also drives fileItem, category and
 * executable, which decide what counts as an item, how items are ordered and which tool path is
 * used.
 */
#include "app/Core/Storage/StorageScan.h"
#include "tests/Core/Storage/StorageTestHome.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using test::StorageTestHome;

// Reads one entry's allocation straight from LinuxFileTree, outside the scan under test; it
// dereferences the result, so the path must exist.
qint64 allocated(const QByteArray& path)
{
    return LinuxFileTree().stat(path)->allocatedBytes;
}

TEST(StorageSize, CountsAllocatedBytesOnceAndNeverThroughLinks)
{
    StorageTestHome tree;
    tree.write("box/plain", 10'000);
    tree.write("box/.hidden", 5'000);
    tree.write("box/deep/a/b/c", 3'000);
    tree.write("outside/big", 200'000);
    // Both links point at outside, whose 200,000-byte file would swell the total if size followed
    // either link.
    tree.symlink(tree.path("outside"), "box/linked-folder");
    tree.symlink(tree.path("outside/big"), "box/linked-file");
    // Every object that goes with the folder: its files, its links themselves and its folders.
    qint64 expected = 0;
    for (const QByteArray relative : {"box", "box/plain", "box/.hidden", "box/deep", "box/deep/a", "box/deep/a/b",
                                      "box/deep/a/b/c", "box/linked-folder", "box/linked-file"})
        expected += allocated(tree.path(relative));
    // Guards against the equality below passing with both sides zero.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(StorageScan::size(tree.path("box"), tree.files), expected);
    // A link given as the root measures 0: the 200,000 bytes behind it are not counted.
    EXPECT_EQ(StorageScan::size(tree.path("box/linked-file"), tree.files), 0);
    // A missing path gives 0 rather than a failure.
    EXPECT_EQ(StorageScan::size(tree.path("missing"), tree.files), 0);

    // A hard-linked pair frees nothing when one side goes, alone or in a folder: only the
    // folder's own blocks, which make no item.
    tree.write("pair/one", 50'000);
    // Gives one file two names, so each name sees a link count of two.
    ASSERT_EQ(::link(tree.path("pair/one").constData(), tree.path("pair/two").constData()), 0);
    // One name of the pair measures 0, because the blocks stay in use under the other name.
    EXPECT_EQ(StorageScan::size(tree.path("pair/one"), tree.files), 0);
    EXPECT_EQ(StorageScan::size(tree.path("pair"), tree.files), allocated(tree.path("pair")));
    EXPECT_EQ(StorageScan::fileItem(StorageKind::npm, tree.path("pair"), QStringLiteral("pair"), {}, {},
                                    tree.environment()),
              std::nullopt);

    // A sparse file counts what it occupies, not its length.
    const int fd = ::open(tree.path("sparse").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Makes the length 1,000,000,000 while the single byte written below allocates only the start
    // of the file.
    ASSERT_EQ(::ftruncate(fd, 1'000'000'000), 0);
    ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
    ::close(fd);
    const qint64 sparse = StorageScan::size(tree.path("sparse"), tree.files);
    EXPECT_GT(sparse, 0);
    // A size taken from the length would be a thousand times over this bound.
    EXPECT_LT(sparse, 1'000'000);
}

TEST(StorageSize, ItemsAreRealFilesOrFoldersWithBytes)
{
    StorageTestHome tree;
    tree.write("cache/data", 8'192);
    tree.makeFolder("empty");
    tree.symlink(tree.path("cache"), "link");
    const StorageEnvironment environment = tree.environment();
    const auto item = StorageScan::fileItem(StorageKind::npm, tree.path("cache"), QStringLiteral("~/cache"), {}, {},
                                            environment);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, QString::fromUtf8(tree.path("cache")));
    ASSERT_EQ(item->urls.size(), 1);
    EXPECT_EQ(item->urls[0].identity.type, FileType::directory);
    // Only 8,192 bytes were written; the item adds the folder's own blocks to the file's, the same
    // rule size follows.
    EXPECT_EQ(item->bytes, allocated(tree.path("cache")) + allocated(tree.path("cache/data")));
    // An empty folder holds only its own blocks, so, like the hard-linked pair, it yields no item.
    EXPECT_FALSE(StorageScan::fileItem(StorageKind::npm, tree.path("empty"), {}, {}, {}, environment));
    // A link to a folder with bytes yields no item either.
    EXPECT_FALSE(StorageScan::fileItem(StorageKind::npm, tree.path("link"), {}, {}, {}, environment));
}

TEST(StorageSize, AStopRequestEndsTheWalkAtTheNextFourThousandthEntry)
{
    StorageTestHome tree;
    for (int i = 0; i < 4'001; ++i) tree.write("many/f" + QByteArray::number(i), 1);
    const qint64 one = allocated(tree.path("many/f0"));
    const qint64 folder = allocated(tree.path("many"));
    // Assumes every one-byte file allocates what f0 does, so the folder plus 4,001 equal files is
    // the whole.
    EXPECT_EQ(StorageScan::size(tree.path("many"), tree.files), folder + 4'001 * one);

    std::stop_source source;
    source.request_stop();
    // With the stop requested before the call, the figure still covers the folder and 3,999 files,
    // 4,000 entries in all, so the token is honoured only once that many have been counted and the
    // last file is left out.
    EXPECT_EQ(StorageScan::size(tree.path("many"), tree.files, source.get_token()), folder + 3'999 * one);
}

TEST(StorageSize, CategoriesSortLargestFirstAndKeepTies)
{
    auto item = [](const char* id, qint64 bytes) {
        // Only the id and bytes matter here; the other fields stay empty.
        return StorageItem{QString::fromLatin1(id), StorageKind::npm, QString::fromLatin1(id), {}, bytes, {}, {}};
    };
    // No items give no category at all.
    EXPECT_EQ(StorageScan::category(StorageKind::npm, {}), std::nullopt);
    const auto category = StorageScan::category(StorageKind::npm, {item("a", 5), item("b", 9), item("c", 5)});
    ASSERT_TRUE(category);
    EXPECT_EQ(category->bytes, 19);
    EXPECT_EQ(category->action, StorageAction::trash());
    QStringList order;
    for (const StorageItem& entry : category->items) order << entry.id;
    // Sizes 5, 9 and 5 sum to 19; b comes first as the largest, and the two 5s keep their input
    // order, a before c.
    EXPECT_EQ(order, (QStringList{"b", "a", "c"}));
}

TEST(StorageSize, ExecutableMeansARegularFileWithTheExecuteBit)
{
    StorageTestHome tree;
    tree.write("bin/plain", 16);
    tree.installTool("tool");
    tree.makeFolder("bin/folder");
    ::chmod(tree.path("bin/folder").constData(), 0755);
    tree.symlink(tree.path("bin/tool"), "bin/linked");
    const QByteArrayList candidates{"relative/tool", tree.path("bin/missing"), tree.path("bin/plain"),
                                    tree.path("bin/folder")};
    // A relative path, a missing file, a file without the execute bit and a folder all fail, so
    // nothing is found.
    EXPECT_EQ(StorageScan::executable(candidates, tree.files), std::nullopt);
    // Both appended paths qualify; the earlier one is returned as given, the link and not its
    // target.
    EXPECT_EQ(StorageScan::executable(candidates + QByteArrayList{tree.path("bin/linked"), tree.path("bin/tool")}, tree.files),
              tree.path("bin/linked"));
}

} // namespace
} // namespace orvalis
