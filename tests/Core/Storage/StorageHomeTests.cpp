/*
 * Checks the home-folder scans on a temporary home: app caches, the trash and large old downloads.
 * Also checks the Linux layout of storage places, reading the download folder from user-dirs text,
 * and a scan over every kind. Each test builds its files first and then runs the scan against
 * tree.environment(), so results depend only on what was written.
 */
#include "app/Core/Storage/StorageScan.h"
#include "platform/linux/storage/LinuxUserFolders.h"
#include "tests/Core/Storage/StorageTestHome.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using test::StorageTestHome;

TEST(StorageHome, AppCachesShowTheTenLargestButCountEveryFolder)
{
    StorageTestHome tree;
    // app1 to app12 hold i·8192 bytes each, so app12 is the largest at 98304.
    for (int i = 1; i <= 12; ++i) tree.write(".cache/app" + QByteArray::number(i) + "/data", i * 8'192);
    // Named folders such as these are left out of the listed items. pip is also left out of the
    // byte total.
    tree.write(".cache/com.apple.Safari/data", 500'000);
    tree.write(".cache/pip/http/wheel", 900'000);
    tree.write(".cache/.hidden-app/data", 4'096);
    const auto category = StorageScan::appCaches(tree.environment());
    ASSERT_TRUE(category);
    // Only the ten largest folders become items.
    ASSERT_EQ(category->items.size(), 10);
    EXPECT_EQ(category->items[0].title, QStringLiteral("app12"));
    for (const StorageItem& item : category->items) {
        EXPECT_NE(item.title, QStringLiteral("com.apple.Safari"));
        EXPECT_NE(item.title, QStringLiteral("pip"));
    }
    // Everything in the folder but pip and the folder's own blocks.
    const qint64 all = StorageScan::size(tree.path(".cache"), tree.files) - tree.files.stat(tree.path(".cache"))->allocatedBytes;
    // The hidden folder and com.apple.Safari still count towards the bytes; only pip's bytes are
    // taken out.
    EXPECT_EQ(category->bytes, all - StorageScan::size(tree.path(".cache/pip"), tree.files));
    // The 14 folders are app1 to app12, com.apple.Safari and .hidden-app; pip is not counted.
    EXPECT_EQ(category->note,
              QStringLiteral("Showing the 10 largest of 14 folders. System caches are left alone."));
    EXPECT_EQ(category->action, StorageAction::trash());

    StorageTestHome few;
    for (int i = 1; i <= 3; ++i) few.write(".cache/app" + QByteArray::number(i) + "/data");
    // The note keeps the "10 largest" wording even when fewer folders exist.
    EXPECT_EQ(StorageScan::appCaches(few.environment())->note,
              QStringLiteral("Showing the 10 largest of 3 folders. System caches are left alone."));
    StorageTestHome none;
    // No cache folder at all gives no category.
    EXPECT_EQ(StorageScan::appCaches(none.environment()), std::nullopt);
}

TEST(StorageHome, TrashIsOneItemOverAllEntries)
{
    StorageTestHome tree;
    const StorageEnvironment environment = tree.environment();
    EXPECT_EQ(StorageScan::trash(environment), std::nullopt);

    // One hidden file is enough for a category, but the title counts 0 items.
    tree.write(".local/share/Trash/files/.DS_Store", 6'000);
    auto category = StorageScan::trash(environment);
    ASSERT_TRUE(category);
    ASSERT_EQ(category->items.size(), 1);
    EXPECT_EQ(category->items[0].title, QStringLiteral("0 items in the Trash"));
    EXPECT_EQ(category->items[0].id, QString::fromUtf8(tree.path(".local/share/Trash/files")));
    EXPECT_EQ(category->action, StorageAction::emptyTrash());

    tree.write(".local/share/Trash/files/report.pdf", 9'000);
    tree.write(".local/share/Trash/files/old project/a", 9'000);
    category = StorageScan::trash(environment);
    EXPECT_EQ(category->items[0].title, QStringLiteral("2 items in the Trash"));
    // The two visible entries are counted in the title, while the item's urls also cover
    // .DS_Store, three in all.
    EXPECT_EQ(category->items[0].urls.size(), 3);
    // Every entry, without the blocks of files/ itself, which stays.
    const QByteArray files = tree.path(".local/share/Trash/files");
    // Every entry counts, but not the blocks of the files folder itself, which stays.
    EXPECT_EQ(category->bytes, StorageScan::size(files, tree.files) - tree.files.stat(files)->allocatedBytes);
}

TEST(StorageHome, LargeOldDownloadsUseTheAddedDateAndSkipHiddenEntries)
{
    StorageTestHome tree;
    const qint64 minimum = 100'000;
    tree.write("Downloads/image.iso", 200'000);       // added 31 days ago, modified yesterday
    tree.write("Downloads/installers/old.deb", 200'000); // no birth time, modified 40 days ago
    tree.write("Downloads/small.zip", 50'000);
    tree.write("Downloads/fresh.iso", 200'000);
    tree.write("Downloads/.partial/big.iso", 200'000);
    tree.symlink(tree.path("Downloads/image.iso"), "Downloads/link.iso");
    // Ages the whole tree by 40 days; the two calls after it set image.iso to 1 day and fresh.iso
    // to 40 days.
    tree.ageTree("Downloads", 40);
    tree.age("Downloads/image.iso", 1);
    tree.age("Downloads/fresh.iso", 40);
    const Date now = tree.clock.now();
    tree.files.born[tree.path("Downloads/image.iso")] = now.addingSeconds(-31 * 86'400);
    // Born 29 days ago, so fresh.iso is left out despite its 40-day modification time, while
    // image.iso, born 31 days ago, is kept.
    tree.files.born[tree.path("Downloads/fresh.iso")] = now.addingSeconds(-29 * 86'400);

    QList<StorageItem> items =
        StorageScan::largeOldDownloads(tree.path("Downloads"), minimum, now, tree.environment());
    // Sorted by title so the assertions do not depend on scan order.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.title < b.title; });
    // small.zip is under the minimum, the .partial folder is hidden and link.iso is a link, so
    // only two items remain.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, QStringLiteral("image.iso"));
    EXPECT_EQ(items[0].date, now.addingSeconds(-31 * 86'400));
    // The detail shows the file's folder with the home written as ~.
    EXPECT_EQ(items[0].detail, QStringLiteral("~/Downloads"));
    EXPECT_EQ(items[1].title, QStringLiteral("old.deb"));
    EXPECT_EQ(items[1].detail, QStringLiteral("~/Downloads/installers"));

    const qint64 exact = LinuxFileTree().stat(tree.path("Downloads/image.iso"))->allocatedBytes;
    // Both remaining files hold 200000 bytes, so a minimum one byte above image.iso's allocated
    // size leaves neither.
    EXPECT_EQ(StorageScan::largeOldDownloads(tree.path("Downloads"), exact + 1, now, tree.environment()).size(), 0);
    std::stop_source source;
    // A stop requested before the call makes the scan return nothing.
    source.request_stop();
    EXPECT_TRUE(StorageScan::largeOldDownloads(tree.path("Downloads"), minimum, now, tree.environment(),
                                               source.get_token())
                    .isEmpty());
}

TEST(StorageHome, LinuxPlacesNeverGiveOnePathTwoKinds)
{
    UserFolders folders{"/home/ann", "/home/ann/.local/share", "/home/ann/.cache", "/home/ann/Downloads", 1000};
    const StoragePlaces places = StoragePlaces::linuxLayout(folders);
    // Seeded with the places that are not cache paths; every kind's cache paths are then added.
    QByteArrayList owned{places.trashFiles, places.downloads, places.homebrewCache};
    for (StorageKind kind : allCases<StorageKind>()) {
        for (const QByteArray& path : StorageScan::cachePaths(kind, places)) {
            owned << path;
            // A package cache inside the app-cache folder is left out of app caches by name.
            if (isInside(path, places.appCaches)) {
                // For an app-cache path such as /home/ann/.cache/pip/x, slicing past the folder
                // and its '/' and taking the first part gives "pip".
                const QByteArray first = path.sliced(places.appCaches.size() + 1).split('/').constFirst();
                EXPECT_TRUE(places.devCacheFolders.contains(first)) << path.constData();
            }
        }
    }
    EXPECT_TRUE(places.devCacheFolders.contains(lastComponent(places.homebrewCache)));
    for (const QByteArray& a : owned)
        for (const QByteArray& b : owned)
            if (&a != &b) {
                EXPECT_FALSE(isInside(a, b)) << a.constData() << " inside " << b.constData();
            }
}

TEST(StorageHome, DownloadFolderComesFromUserDirs)
{
    // Expected results: $HOME is expanded, a trailing slash is dropped and a bare $HOME is
    // allowed. An unquoted value, a relative path, a path with "..", or empty text gives nothing.
    const std::pair<QByteArray, std::optional<QByteArray>> cases[] = {
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n", "/home/ann/Herunterladen"},
        {"XDG_DOWNLOAD_DIR=\"/data/downloads/\"", "/data/downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"", "/home/ann"},
        {"XDG_DOWNLOAD_DIR=$HOME/Downloads", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"relative\"", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOME/../other\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LinuxUserFolders::downloadFolder(text, "/home/ann"), expected) << text.constData();
}

TEST(StorageHome, ScanFindsRealPackageCachesInATemporaryHome)
{
    StorageTestHome tree;
    tree.write(".npm/_cacache/content-v2/sha512/ab/cd", 120'000);
    tree.write(".npm/_cacache/index-v5/00/11", 4'096);
    tree.write(".cache/pip/http-v2/a/b/c", 80'000);
    tree.write(".cache/some-app/blob", 30'000);
    tree.write(".local/share/Trash/files/note.txt", 4'096);
    const StorageEnvironment environment = tree.environment();
    QList<StorageKind> found;
    for (StorageKind kind : allCases<StorageKind>())
        if (StorageScan::scan(kind, environment)) found << kind;
    // Only these four kinds find anything, listed in catalogue order.
    EXPECT_EQ(found, (QList<StorageKind>{StorageKind::npm, StorageKind::pip, StorageKind::appCaches, StorageKind::trash}));
    // Mac-only tools are never started where their folders and programs are absent.
    EXPECT_TRUE(tree.calls.isEmpty());
}

} // namespace
} // namespace orvalis
