/*
 * End-to-end tests of StorageScanner on a real temporary home that has a Trash folder. The
 * scanner's measure and perform hooks call StorageScan directly on the home's cleaning
 * environment. Results come back as tasks on a WaitingExecutor, which the test pumps until the
 * scanner is idle. Each test scans, picks items, cleans them, then checks what reached the Trash,
 * the freed total, the feedback text and the bytes logged for the weekly report. The second test
 * runs a writer thread during the move to show that reported sizes come from the chosen items, not
 * from measuring again.
 */
#include "tests/Core/Storage/StorageTestHome.h"
#include "tests/Model/Storage/StorageScannerRig.h"

#include "app/Core/Health/WeeklyReport.h"
#include "app/Core/Storage/StorageScan.h"
#include "platform/linux/storage/LinuxTrashCan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvalis {
namespace {

// A scanner over a real temporary home and its Trash; `around` wraps each clean-up action.
struct RealScanner {
    test::TrashHome home;
    QTemporaryDir folder;
    Settings settings{folder.path() + QStringLiteral("/settings.conf")};
    test::WaitingExecutor executor;
    // By default the action simply runs; a test replaces this to run its own code around each
    // clean-up.
    std::function<void(const std::function<void()>&)> around = [](const std::function<void()>& action) { action(); };
    std::unique_ptr<StorageScanner> scanner;

    // The environment is copied once here, so files must be written before the scan they are meant
    // to appear in.
    StorageScanner& start()
    {
        StorageScanner::Environment parts;
        const StorageEnvironment environment = home.cleaning();
        parts.measure = [environment](StorageKind kind, std::stop_token stop) { return StorageScan::scan(kind, environment, stop); };
        parts.perform = [this, environment](const StorageAction& action, const QList<StorageItem>& items, std::stop_token stop) {
            StorageCleanReport report;
            // perform reads `around` through this at call time, so the report is filled inside
            // whatever wrapper the test set.
            around([&] { report = StorageScan::perform(action, items, environment, stop); });
            return report;
        };
        parts.settings = &settings;
        parts.clock = &home.clock;
        parts.mainExecutor = &executor;
        // The scanner is built only here, so a test can set `around` and the home's files first.
        scanner = std::make_unique<StorageScanner>(std::move(parts));
        return *scanner;
    }
};

// The whole path on a real temporary home: scan, clean the chosen items, measure again.
TEST(StorageCleanUp, MovesARealHomesCachesToItsTrashAndLogsTheSpace)
{
    RealScanner rig;
    test::TrashHome& home = rig.home;
    home.write(".npm/_cacache/content-v2/sha512/aa/bb", 200'000);
    home.write(".cache/pip/http-v2/1/2/3", 100'000);
    home.write(".cache/some-app/blob", 50'000);
    StorageScanner& scanner = rig.start();
    test::WaitingExecutor& executor = rig.executor;
    Settings& settings = rig.settings;

    scanner.scan(allCases<StorageKind>());
    // pumpUntil runs the posted results on this thread and returns false if scanning has not
    // finished within its 60-second deadline.
    ASSERT_TRUE(executor.pumpUntil([&] { return !scanner.isScanning(); }));
    ASSERT_TRUE(scanner.result());
    QList<StorageItem> chosen;
    QHash<StorageKind, StorageAction> confirmed;
    qint64 chosenBytes = 0;
    for (const StorageCategory& category : scanner.result()->categories) {
        confirmed.insert(category.kind, category.action);
        for (const StorageItem& item : category.items) {
            // Only items the scanner selected itself are cleaned.
            if (!scanner.selection().contains(item.id)) continue;
            chosen << item;
            chosenBytes += item.bytes;
        }
    }
    ASSERT_EQ(chosen.size(), 2); // npm and pip; app caches are left to the user
    scanner.clean(chosen, confirmed);
    ASSERT_TRUE(executor.pumpUntil([&] { return scanner.working().isEmpty(); }));

    // Each folder lands in the Trash under its last name: .npm/_cacache becomes _cacache and
    // .cache/pip becomes pip.
    EXPECT_TRUE(LinuxFileTree().stat(home.path(".local/share/Trash/files/_cacache")));
    EXPECT_TRUE(LinuxFileTree().stat(home.path(".local/share/Trash/files/pip")));
    // The unselected app cache stays where it was.
    EXPECT_TRUE(LinuxFileTree().stat(home.path(".cache/some-app/blob")));
    EXPECT_EQ(scanner.freedTotal(), chosenBytes);
    // The bytes logged since a minute ago equal the bytes of the two chosen items.
    EXPECT_EQ(WeeklyReport::freedBytes(home.clock.now().addingSeconds(-60), settings), chosenBytes);
    ASSERT_TRUE(scanner.feedback());
    EXPECT_TRUE(scanner.feedback()->startsWith(QLatin1String("Moved ")));
    const auto trashCategory = std::find_if(scanner.result()->categories.cbegin(), scanner.result()->categories.cend(),
                                            [](const StorageCategory& c) { return c.kind == StorageKind::trash; });
    ASSERT_NE(trashCategory, scanner.result()->categories.cend());
    // After the clean, the Trash category is measured again and holds the two moved folders.
    EXPECT_EQ(trashCategory->items[0].title, QStringLiteral("2 items in the Trash"));
}

// A browser keeps writing its cache while another app's cache is moved: the page and the weekly
// report give what moved, not the category's change, and Empty Trash frees the same.
TEST(StorageCleanUp, AConcurrentWriterDoesNotChangeWhatTheMoveReports)
{
    RealScanner rig;
    test::TrashHome& home = rig.home;
    // 300 files of 3000 + 11·i bytes come to 900,000 + 11·44,850 = 1,393,350 bytes for old-app.
    for (int i = 0; i < 300; ++i) home.write(".cache/old-app/blob" + QByteArray::number(i), 3'000 + 11 * i);
    home.write(".cache/browser/seed", 400'000);
    rig.around = [&](const std::function<void()>& action) {
        std::atomic<bool> moved = false;
        std::thread writer([&] {
            // At least 5 MB, and on until the move is over.
            for (int i = 0; i < 80 || !moved; ++i) home.write(".cache/browser/entry" + QByteArray::number(i), 65'536);
        });
        action();
        // The flag is set only after the move returns, and the join comes before `around` returns,
        // so the writer never outlives the action.
        moved = true;
        writer.join();
    };
    StorageScanner& scanner = rig.start();
    test::WaitingExecutor& executor = rig.executor;
    Settings& settings = rig.settings;
    scanner.scan({StorageKind::appCaches});
    ASSERT_TRUE(executor.pumpUntil([&] { return !scanner.isScanning(); }));
    ASSERT_TRUE(scanner.result());
    const StorageCategory caches = scanner.result()->categories.constFirst();
    const auto oldApp = std::find_if(caches.items.cbegin(), caches.items.cend(),
                                     [](const StorageItem& item) { return item.title == QLatin1String("old-app"); });
    ASSERT_NE(oldApp, caches.items.cend());
    scanner.clean({*oldApp}, {{StorageKind::appCaches, caches.action}});
    ASSERT_TRUE(executor.pumpUntil([&] { return scanner.working().isEmpty(); }));

    const qint64 moved = test::diskUsage(home.path(".local/share/Trash/files/old-app"));
    EXPECT_EQ(scanner.freedTotal(), oldApp->bytes);
    // A 1% margin is allowed between the reported bytes and the moved folder's measured size in
    // the Trash.
    EXPECT_LE(std::abs(double(scanner.freedTotal() - moved)), 0.01 * double(moved));
    EXPECT_EQ(WeeklyReport::freedBytes(home.clock.now().addingSeconds(-60), settings), scanner.freedTotal());
    // The feedback is compared with the scanner's own formatter, so the test does not depend on
    // its wording.
    EXPECT_EQ(scanner.feedback(), StorageScanner::feedbackText(oldApp->bytes, 0, 0));
    // The category grew meanwhile: measuring it again would have found nothing freed.
    const auto after = std::find_if(scanner.result()->categories.cbegin(), scanner.result()->categories.cend(),
                                    [](const StorageCategory& c) { return c.kind == StorageKind::appCaches; });
    ASSERT_NE(after, scanner.result()->categories.cend());
    // The writer grew the category during the move, so measuring before and after would have shown
    // no space freed.
    EXPECT_GT(after->bytes, caches.bytes);

    const auto inTrash = std::find_if(scanner.result()->categories.cbegin(), scanner.result()->categories.cend(),
                                      [](const StorageCategory& c) { return c.kind == StorageKind::trash; });
    ASSERT_NE(inTrash, scanner.result()->categories.cend());
    // Emptying the Trash frees exactly what the move put there, so `moved` appears in the
    // feedback's second slot.
    scanner.clean(inTrash->items, {{StorageKind::trash, inTrash->action}});
    ASSERT_TRUE(executor.pumpUntil([&] { return scanner.working().isEmpty(); }));
    EXPECT_EQ(scanner.feedback(), StorageScanner::feedbackText(0, moved, 0));
}

} // namespace
} // namespace orvalis
