#include "tests/Core/Storage/StorageTestHome.h"
#include "tests/Model/Storage/StorageScannerRig.h"

#include "app/Core/Health/WeeklyReport.h"
#include "app/Core/Storage/StorageScan.h"
#include "platform/linux/storage/LinuxTrashCan.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// The whole path on a real temporary home: scan, clean the chosen items, measure again.
TEST(StorageCleanUp, MovesARealHomesCachesToItsTrashAndLogsTheSpace)
{
    test::StorageTestHome home;
    home.write(".npm/_cacache/content-v2/sha512/aa/bb", 200'000);
    home.write(".cache/pip/http-v2/1/2/3", 100'000);
    home.write(".cache/some-app/blob", 50'000);
    LinuxTrashCan trash(home.path(".local/share/Trash"), ::getuid());
    StorageEnvironment environment = home.environment();
    environment.trash = &trash;

    QTemporaryDir folder;
    Settings settings(folder.path() + QStringLiteral("/settings.conf"));
    test::WaitingExecutor executor;
    StorageScanner::Environment parts;
    parts.measure = [environment](StorageKind kind, std::stop_token stop) { return StorageScan::scan(kind, environment, stop); };
    parts.perform = [environment](const StorageAction& action, const QList<StorageItem>& items, std::stop_token stop) {
        StorageScan::perform(action, items, environment, stop);
    };
    parts.settings = &settings;
    parts.clock = &home.clock;
    parts.mainExecutor = &executor;
    StorageScanner scanner(std::move(parts));

    scanner.scan(allCases<StorageKind>());
    ASSERT_TRUE(executor.pumpUntil([&] { return !scanner.isScanning(); }));
    ASSERT_TRUE(scanner.result());
    QList<StorageItem> chosen;
    QHash<StorageKind, StorageAction> confirmed;
    qint64 chosenBytes = 0;
    for (const StorageCategory& category : scanner.result()->categories) {
        confirmed.insert(category.kind, category.action);
        for (const StorageItem& item : category.items) {
            if (!scanner.selection().contains(item.id)) continue;
            chosen << item;
            chosenBytes += item.bytes;
        }
    }
    ASSERT_EQ(chosen.size(), 2); // npm and pip; app caches are left to the user
    scanner.clean(chosen, confirmed);
    ASSERT_TRUE(executor.pumpUntil([&] { return scanner.working().isEmpty(); }));

    EXPECT_TRUE(LinuxFileTree().stat(home.path(".local/share/Trash/files/_cacache")));
    EXPECT_TRUE(LinuxFileTree().stat(home.path(".local/share/Trash/files/pip")));
    EXPECT_TRUE(LinuxFileTree().stat(home.path(".cache/some-app/blob")));
    EXPECT_EQ(scanner.freedTotal(), chosenBytes);
    EXPECT_EQ(WeeklyReport::freedBytes(home.clock.now().addingSeconds(-60), settings), chosenBytes);
    ASSERT_TRUE(scanner.feedback());
    EXPECT_TRUE(scanner.feedback()->startsWith(QLatin1String("Moved ")));
    const auto trashCategory = std::find_if(scanner.result()->categories.cbegin(), scanner.result()->categories.cend(),
                                            [](const StorageCategory& c) { return c.kind == StorageKind::trash; });
    ASSERT_NE(trashCategory, scanner.result()->categories.cend());
    EXPECT_EQ(trashCategory->items[0].title, QStringLiteral("2 items in the Trash"));
}

} // namespace
} // namespace orvalis
