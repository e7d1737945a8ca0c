/*
 * Checks the confirmation built before a storage cleanup, along with the checkbox selection
 * helpers and relative date texts. fileItem and categoryOf build scan results by hand.
 * PendingCleanup::make takes the chosen items with the whole scan result, and title, button,
 * message and confirmedActions are read from what it returns. message takes StoragePlaces, so
 * paths under the home folder print with "~".
 */
#include "app/UI/Storage/PendingCleanup.h"
#include "app/UI/Storage/RelativeDate.h"
#include "app/UI/Storage/StorageCheckbox.h"
#include "app/UI/Kit/Symbols.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// The path serves as the item's id and its only file, and the title is the text after the last
// '/'; every other field is left empty.
StorageItem fileItem(StorageKind kind, const QByteArray& path, qint64 bytes)
{
    return StorageItem{QString::fromUtf8(path), kind, QString::fromUtf8(path.sliced(path.lastIndexOf('/') + 1)), std::nullopt, bytes,
                       {StorageFile{path, {}}}, std::nullopt};
}

// The category's size is the sum of its items' bytes, and its action is the trash unless one is
// given.
StorageCategory categoryOf(StorageKind kind, QList<StorageItem> items, StorageAction action = StorageAction::trash())
{
    qint64 bytes = 0;
    for (const StorageItem& item : items) bytes += item.bytes;
    return StorageCategory{kind, bytes, std::move(items), std::move(action), std::nullopt};
}

// With the home folder at /home/ann, "/home/ann/.npm/_cacache" prints as "~/.npm/_cacache".
const StoragePlaces places = StoragePlaces::macLayout("/home/ann");

TEST(PendingCleanupTexts, OneMovedItemSaysItCanBePutBack)
{
    // Sizes use decimal units, so 300,000,000 bytes is "300 MB".
    const StorageItem cache = fileItem(StorageKind::npm, "/home/ann/.npm/_cacache", 300'000'000);
    const StorageScanResult result{{categoryOf(StorageKind::npm, {cache})}, {}};
    const PendingCleanup pending = PendingCleanup::make({cache}, result);
    EXPECT_EQ(pending.title(), QStringLiteral("Move 300 MB to the Trash?"));
    EXPECT_EQ(pending.button(), QStringLiteral("Move to Trash"));
    EXPECT_EQ(pending.message(places),
              QStringLiteral("npm cache, 300 MB\nMoves to the Trash:\n~/.npm/_cacache\nYou can put it back from the Trash."));
    EXPECT_EQ(pending.confirmedActions(), (QHash<StorageKind, StorageAction>{{StorageKind::npm, StorageAction::trash()}}));
}

// Six items of 1,000 bytes give "6.00 KB". Only the first four paths are listed and the rest
// become "and 2 more", so clearing the sixth item's urls does not change the text. The second case
// shows that an item without urls is listed by its title.
TEST(PendingCleanupTexts, SixItemsListFourPathsAndTheRest)
{
    QList<StorageItem> items;
    for (int i = 1; i <= 6; ++i) items << fileItem(StorageKind::nodeModules, "/srv/p" + QByteArray::number(i) + "/node_modules", 1'000);
    items[5].urls.clear(); // shown by its title if it were listed
    const StorageScanResult result{{categoryOf(StorageKind::nodeModules, items)}, {}};
    EXPECT_EQ(PendingCleanup::make(items, result).message(places),
              QStringLiteral("node_modules in old projects, 6.00 KB\nMoves to the Trash:\n/srv/p1/node_modules\n"
                             "/srv/p2/node_modules\n/srv/p3/node_modules\n/srv/p4/node_modules\nand 2 more\n"
                             "You can put them back from the Trash."));
    QList<StorageItem> titled{fileItem(StorageKind::nodeModules, "/x", 5)};
    titled[0].urls.clear();
    titled[0].title = QStringLiteral("web");
    EXPECT_TRUE(PendingCleanup::make(titled, StorageScanResult{{categoryOf(StorageKind::nodeModules, titled)}, {}})
                    .message(places)
                    .contains(QStringLiteral("\nweb\n")));
}

// The title adds all five items: 1,500,000,000 + 250,000 + 1,000 + 1,000 + 2,000 = 1,500,254,000
// bytes, shown as "1.50 GB". Since some actions delete outright, the button reads "Delete
// Permanently".
TEST(PendingCleanupTexts, MixingDeletionAndMovesAsksToFreeAndDeletePermanently)
{
    const StorageItem cache = fileItem(StorageKind::pip, "/home/ann/.cache/pip", 250'000);
    const StorageItem prune{QStringLiteral("docker-prune"), StorageKind::docker, QStringLiteral("docker system prune"), {},
                            1'500'000'000, {}, std::nullopt};
    const StorageItem brew = fileItem(StorageKind::homebrew, "/home/ann/.cache/Homebrew", 1'000);
    const StorageItem trash{QStringLiteral("/t"), StorageKind::trash, QStringLiteral("2 items in the Trash"), {}, 2'000, {}, {}};
    const StorageItem gradle = fileItem(StorageKind::gradle, "/g", 1'000);
    const StorageScanResult result{
        {categoryOf(StorageKind::homebrew, {brew},
                    StorageAction::command(QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew"), {"cleanup", "--prune=all"}, 600)),
         categoryOf(StorageKind::pip, {cache}),
         categoryOf(StorageKind::gradle, {gradle}, StorageAction::command(QStringLiteral("/usr/bin/gradle"), {"clean"}, 60)),
         categoryOf(StorageKind::docker, {prune},
                    StorageAction::command(QStringLiteral("/usr/bin/docker"), {"--host", "unix:///run/d.sock", "system", "prune", "-f"}, 300)),
         categoryOf(StorageKind::trash, {trash}, StorageAction::emptyTrash())},
        {}};
    // Items are chosen in a different order from the categories, yet the blocks follow the scan
    // result's category order: Homebrew, pip, Gradle, Docker and then the Trash.
    const PendingCleanup pending = PendingCleanup::make({prune, cache, brew, gradle, trash}, result);
    EXPECT_EQ(pending.title(), QStringLiteral("Free 1.50 GB?"));
    EXPECT_EQ(pending.button(), QStringLiteral("Delete Permanently"));
    const QStringList blocks = pending.message(places).split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 5);
    // A command is shown as the last part of its executable path followed by its arguments, so
    // "/home/linuxbrew/.linuxbrew/bin/brew" prints as "brew".
    EXPECT_EQ(blocks[0], QStringLiteral("Homebrew downloads, 1.00 KB\nRuns \"brew cleanup --prune=all\". Permanently deletes the "
                                        "downloads in Homebrew and old versions of what you installed. This cannot be undone."));
    EXPECT_TRUE(blocks[1].startsWith(QStringLiteral("pip cache, 250 KB\nMoves to the Trash:\n~/.cache/pip\n")));
    EXPECT_EQ(blocks[2], QStringLiteral("Gradle caches, 1.00 KB\nRuns \"gradle clean\". This cannot be undone."));
    EXPECT_TRUE(blocks[3].startsWith(QStringLiteral("Docker, 1.50 GB\nRuns \"docker --host unix:///run/d.sock system prune -f\". "
                                                    "Permanently deletes every stopped container")));
    EXPECT_EQ(blocks[4], QStringLiteral("Trash, 2.00 KB\nPermanently deletes everything in your Trash. This cannot be undone."));
}

// Ids outside the list, such as "z", do not count toward the state. Toggling a partial selection
// adds every id and keeps "z"; toggling a full one removes them all and still keeps "z". A
// checkbox with no ids is disabled.
TEST(StorageCheckboxStates, NoneSomeAllAndToggling)
{
    const QStringList ids{"a", "b"};
    EXPECT_EQ(selectionState(ids, {}), SelectionState::none);
    EXPECT_EQ(selectionState(ids, {"a", "z"}), SelectionState::some);
    EXPECT_EQ(selectionState(ids, {"a", "b"}), SelectionState::all);
    EXPECT_EQ(selectionSymbol(SelectionState::some), QStringLiteral("minus.circle.fill"));
    EXPECT_EQ(toggledSelection(ids, {"a", "z"}), (QSet<QString>{"a", "b", "z"}));
    EXPECT_EQ(toggledSelection(ids, {"a", "b", "z"}), (QSet<QString>{"z"}));
    EXPECT_FALSE(StorageCheckbox({}, {}, QString()).isEnabled());
}

// Every storage kind and every selection state must map to a symbol file that Symbols can find.
TEST(StorageCheckboxStates, EveryKindAndStateHasADrawnSymbol)
{
    for (StorageKind kind : allCases<StorageKind>()) EXPECT_TRUE(Symbols::symbolFile(symbol(kind))) << qPrintable(rawValue(kind));
    for (SelectionState state : {SelectionState::none, SelectionState::some, SelectionState::all})
        EXPECT_TRUE(Symbols::symbolFile(selectionSymbol(state)));
}

// Each case moves the date back from the fixed now by secondsAgo. Under 60 seconds reads "now",
// one day reads "yesterday", 8 days "last week", 40 days "last month" and 100 days "3 months ago".
// Negative values are future dates, such as "in 2 hours" and "tomorrow".
TEST(RelativeDates, NameTheirUnits)
{
    const Date now = Date::fromSecondsSince1970(1'700'000'000);
    const std::pair<double, const char*> cases[] = {
        {0, "now"},           {59, "now"},          {60, "1 minute ago"},   {300, "5 minutes ago"},
        {3'600, "1 hour ago"}, {7'200, "2 hours ago"}, {86'400, "yesterday"}, {3 * 86'400, "3 days ago"},
        {8 * 86'400, "last week"}, {40 * 86'400, "last month"}, {100 * 86'400, "3 months ago"},
        {800 * 86'400, "2 years ago"}, {-7'200, "in 2 hours"}, {-86'400, "tomorrow"},
    };
    for (const auto& [secondsAgo, text] : cases)
        EXPECT_EQ(relativeDate(now.addingSeconds(-secondsAgo), now), QString::fromUtf8(text)) << secondsAgo;
}

} // namespace
} // namespace orvalis
