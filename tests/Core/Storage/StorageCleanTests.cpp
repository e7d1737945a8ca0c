/*
 * Checks StorageScan::perform on a real temporary home with a trash folder. Moving into the trash
 * keeps every name and writes an info record for each entry. A move that cannot be made in place
 * is refused with a reason and leaves the file alone. Emptying deletes only the trash's own
 * entries. A command action runs whatever items it gets. Also checks StorageLog's saturating total
 * and its list of entries in Settings, which WeeklyReport reads as well.
 */
#include "app/Core/Health/WeeklyReport.h"
#include "app/Core/Storage/StorageLog.h"
#include "app/Core/Storage/StorageScan.h"
#include "platform/linux/storage/LinuxTrashCan.h"
#include "tests/Core/Storage/StorageTestHome.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

namespace orvalis {
namespace {

using test::StorageTestHome;
using test::TrashHome;

TEST(StorageClean, MovesKeepEveryNameAndWriteTheirRecords)
{
    TrashHome tree;
    tree.write("a/report final.pdf", 5'000);
    tree.write("b/report final.pdf", 6'000);
    // Two files with the same name, so the second needs a different name in the trash.
    const QList<StorageItem> items{tree.itemOf(tree.path("a/report final.pdf")), tree.itemOf(tree.path("b/report final.pdf"))};
    StorageScan::perform(StorageAction::trash(), items, tree.cleaning());

    EXPECT_FALSE(tree.exists(tree.path("a/report final.pdf")));
    EXPECT_FALSE(tree.exists(tree.path("b/report final.pdf")));
    ASSERT_TRUE(tree.exists(tree.trashed("report final.pdf")));
    // The second copy gets a ".2" suffix instead of replacing the first.
    ASSERT_TRUE(tree.exists(tree.trashed("report final.pdf.2")));
    // Each record is a header, a Path line and a DeletionDate in YYYY-MM-DDTHH:MM:SS form, each
    // ending in a newline.
    const QRegularExpression shape(
        QStringLiteral("^\\[Trash Info\\]\nPath=(.+)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"));
    const auto first = shape.match(QString::fromUtf8(tree.record("report final.pdf")));
    const auto second = shape.match(QString::fromUtf8(tree.record("report final.pdf.2")));
    ASSERT_TRUE(first.hasMatch() && second.hasMatch());
    // The stored Path is percent-encoded: the space becomes %20.
    EXPECT_EQ(first.captured(1).toUtf8(), tree.path("a/report%20final.pdf"));
    EXPECT_EQ(QByteArray::fromPercentEncoding(second.captured(1).toUtf8()), tree.path("b/report final.pdf"));
}

TEST(StorageClean, MovesThatCannotBeMadeSafelyLeaveTheFileInPlace)
{
    TrashHome tree;
    // Another file system: a rename cannot take it and nothing is copied or deleted.
    QTemporaryDir shared(QStringLiteral("/dev/shm/orvalis-test-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    const QByteArray elsewhere = shared.path().toUtf8() + "/big.iso";
    StorageTestHome::writeAbsolute(elsewhere, 4'096);
    StorageEnvironment wider = tree.cleaning();
    // The app-cache place points at the shared folder, so the file lies in a known place and the
    // reported obstacle is otherDrive.
    wider.places.appCaches = shared.path().toUtf8();
    const StorageCleanReport away = StorageScan::perform(StorageAction::trash(), {tree.itemOf(elsewhere)}, wider);
    EXPECT_TRUE(tree.exists(elsewhere));
    EXPECT_EQ(away, (StorageCleanReport{0, 0, {{elsewhere, StorageObstacle::otherDrive}}}));

    // Swapped for a link between the scan and the clean-up: neither the link nor its target moves.
    tree.write("cache/data", 4'096);
    tree.write("precious/data", 4'096);
    // Scanned before the swap, so the item holds the identity of the real folder.
    const StorageItem scanned = tree.itemOf(tree.path("cache"));
    ASSERT_EQ(::rename(tree.path("cache").constData(), tree.path("cache-old").constData()), 0);
    // cache now links to precious, so a follow-the-path move would take precious instead.
    tree.symlink(tree.path("precious"), "cache");
    // Reached through a linked folder: the path no longer names what was measured.
    tree.write("real/inner/data", 4'096);
    tree.symlink(tree.path("real"), "via");
    StorageItem throughLink = tree.itemOf(tree.path("real/inner"));
    // The item was measured at real/inner, but its path now goes through the linked via folder.
    throughLink.urls[0].path = tree.path("via/inner");
    const StorageCleanReport refused = StorageScan::perform(StorageAction::trash(), {scanned, throughLink}, tree.cleaning());
    // The swapped folder is reported as changed and the linked path as linked. Neither is moved.
    EXPECT_EQ(refused, (StorageCleanReport{0, 0, {{tree.path("cache"), StorageObstacle::changed},
                                                  {tree.path("via/inner"), StorageObstacle::linked}}}));
    EXPECT_TRUE(tree.exists(tree.path("cache")));
    EXPECT_TRUE(tree.exists(tree.path("precious/data")));
    EXPECT_TRUE(tree.exists(tree.path("real/inner/data")));
    EXPECT_FALSE(tree.exists(tree.trashed("cache")));
    EXPECT_FALSE(tree.exists(tree.trashed("inner")));

    const StoragePlaces& places = tree.cleaning().places;
    const std::pair<QByteArray, bool> movable[] = {
        {"/", false}, {tree.home, false}, {tree.home + "/", false}, {tree.path(".local/share/Trash"), false},
        {tree.trashed("x"), false}, {tree.path("a/../.local/share/Trash/files/x"), false}, {"relative/path", false},
        {tree.path("a/./b"), false}, {tree.path(".cache/pip"), true},
    };
    // Only the plain path under .cache is accepted. The root, the home, the trash and anything in
    // it, relative paths, and paths with "." or ".." are all refused.
    for (const auto& [path, expected] : movable) EXPECT_EQ(StorageScan::isMovable(path, places), expected) << path.constData();
}

TEST(StorageClean, EmptyingDeletesOnlyTheTrashsOwnEntries)
{
    TrashHome tree;
    tree.write("keep/target", 4'096);
    tree.write("gone/old.txt", 4'096);
    tree.write("gone/folder/inner.txt", 4'096);
    tree.write("gone/folder/locked/file", 4'096);
    ::chmod(tree.path("gone/folder/locked").constData(), 0500);
    tree.symlink(tree.path("keep/target"), "gone/link");
    StorageScan::perform(StorageAction::trash(),
                         {tree.itemOf(tree.path("gone/old.txt")), tree.itemOf(tree.path("gone/folder"))}, tree.cleaning());
    // The link is moved into the trash by hand with a made-up 10-byte record. Emptying must then
    // remove the link but not its target.
    ASSERT_EQ(::rename(tree.path("gone/link").constData(), tree.trashed("link").constData()), 0);
    StorageTestHome::writeAbsolute(tree.path(".local/share/Trash/info/link.trashinfo"), 10);

    const auto category = StorageScan::trash(tree.cleaning());
    ASSERT_TRUE(category);
    const StorageItem item = category->items[0];
    // One item covering the three entries: old.txt, folder and link.
    ASSERT_EQ(item.urls.size(), 3);
    StorageItem odd = item;
    const FileIdentity inner = LinuxFileTree().stat(tree.trashed("folder/inner.txt"))->identity();
    // Only urls is altered, with identities copied from real entries: the files folder itself, a
    // file nested inside an entry, and a path that climbs out to keep/target.
    odd.urls = {StorageFile{tree.path(".local/share/Trash/files"), item.urls[0].identity},
                StorageFile{tree.trashed("folder/inner.txt"), inner},
                StorageFile{tree.trashed("../files/../../../../keep/target"), item.urls[0].identity}};
    // None of those odd paths may be deleted.
    StorageScan::perform(StorageAction::emptyTrash(), {odd}, tree.cleaning());
    EXPECT_TRUE(tree.exists(tree.trashed("folder/inner.txt")));
    EXPECT_TRUE(tree.exists(tree.path("keep/target")));
    EXPECT_TRUE(tree.exists(tree.path(".local/share/Trash/files")));

    // The unaltered item empties every entry and its record. The link goes, but keep/target stays.
    StorageScan::perform(StorageAction::emptyTrash(), {item}, tree.cleaning());
    for (const QByteArray name : {"old.txt", "folder", "link"}) {
        EXPECT_FALSE(tree.exists(tree.trashed(name))) << name.constData();
        EXPECT_TRUE(tree.record(name).isEmpty()) << name.constData();
    }
    EXPECT_TRUE(tree.exists(tree.path("keep/target")));
    // With nothing left, the trash scan reports no category.
    EXPECT_EQ(StorageScan::trash(tree.cleaning()), std::nullopt);
}

TEST(StorageClean, CommandsRunWhateverTheItemsAndEmptyMovesDoNothing)
{
    TrashHome tree;
    const StorageAction prune = StorageAction::command(QStringLiteral("/usr/bin/docker"), {"system", "prune", "-f"}, 300);
    // Runs even with an empty item list, and runs exactly once.
    StorageScan::perform(prune, {}, tree.cleaning());
    ASSERT_EQ(tree.calls.size(), 1);
    EXPECT_EQ(tree.calls[0].arguments, (QStringList{"system", "prune", "-f"}));
    StorageScan::perform(StorageAction::trash(), {}, tree.cleaning());
    // Trashing nothing does not even create the trash folder.
    EXPECT_FALSE(tree.exists(tree.path(".local/share/Trash")));
}

TEST(StorageLogTests, RecordsAppendAndTotalsSaturate)
{
    StorageTestHome tree;
    Settings settings(QString::fromUtf8(tree.path("settings.conf")));
    // Zero and negative amounts are ignored and write neither key.
    StorageLog::record(0, Date::fromSecondsSince1970(1), settings);
    StorageLog::record(-5, Date::fromSecondsSince1970(1), settings);
    EXPECT_FALSE(settings.contains(StorageLog::totalKey));
    EXPECT_FALSE(settings.contains(StorageLog::logKey));

    const Date monday = Date::fromSecondsSince1970(1'700'000'000);
    StorageLog::record(1'000, monday, settings);
    // Entries are appended in order, 60 seconds apart.
    StorageLog::record(2'000, monday.addingSeconds(60), settings);
    EXPECT_EQ(StorageLog::total(settings), 3'000);
    const auto log = settings.dictionaryArrayValue(StorageLog::logKey);
    ASSERT_TRUE(log);
    ASSERT_EQ(log->size(), 2);
    EXPECT_EQ(log->at(1).value("bytes").toLongLong(), 2'000);
    // The weekly report reads the same entries.
    EXPECT_EQ(WeeklyReport::freedBytes(monday, settings), 3'000);
    EXPECT_EQ(WeeklyReport::freedBytes(monday.addingSeconds(1), settings), 2'000);

    // A log holding a non-map value and a total stored as text.
    settings.setRaw(StorageLog::logKey, QVariantList{QVariantMap{{"bytes", 5}}, QStringLiteral("stray")});
    settings.setString(StorageLog::totalKey, QStringLiteral("lots"));
    // A total that is not a number reads as 0.
    EXPECT_EQ(StorageLog::total(settings), 0);
    StorageLog::record(700, monday, settings);
    EXPECT_EQ(StorageLog::total(settings), 700);
    // After recording 700, the log holds one entry and the total restarts at 700.
    EXPECT_EQ(settings.dictionaryArrayValue(StorageLog::logKey)->size(), 1);

    settings.setInt64(StorageLog::totalKey, std::numeric_limits<qint64>::max() - 1);
    StorageLog::record(10, monday, settings);
    // Adding 10 to max−1 stops at the largest qint64 instead of overflowing.
    EXPECT_EQ(StorageLog::total(settings), std::numeric_limits<qint64>::max());
}

} // namespace
} // namespace orvalis
