/*
 * Checks StartupScanner::scan and StartupScanner::sortItems against a scripted tree. Scan turns
 * each file the sources read as an entry into an item. The item takes its scope from the folder
 * and its program and flags from the entry. Its loaded state comes from one query of the sources'
 * loaded names. sortItems puts leftovers first, that is items whose program is missing, and then
 * orders the rest by label compared by code point.
 */
#include "app/Core/Startup/StartupScanner.h"
#include "tests/Core/Startup/StartupTestTree.h"

namespace orvalis {
namespace {

using test::findItem;
using test::StartupTestTree;

TEST(StartupScan, ItemsComeFromTheEntriesWithTheirFoldersScope)
{
    StartupTestTree tree;
    // /opt/tray is never written, so this item is a leftover.
    tree.entry(QStringLiteral("autostart/tray.desktop"), {QStringLiteral("tray"), QStringLiteral("/opt/tray"), true, false});
    tree.entry(QStringLiteral("user-units/sync.service"),
               {QStringLiteral("sync.service"), QStringLiteral("/tree/bin/sync"), false, true});
    // An entry with no program: the expected order below does not place it first, so it is not a
    // leftover.
    tree.entry(QStringLiteral("shared-units/idle.service"), {QStringLiteral("idle.service"), std::nullopt, false, false});
    tree.entry(QStringLiteral("system-units/daemon.service"),
               {QStringLiteral("daemon.service"), QStringLiteral("/tree/bin/daemond"), true, true});
    tree.write(QStringLiteral("bin/sync"), "");
    tree.write(QStringLiteral("bin/daemond"), "");
    // A file the sources do not take as an entry, and one without the folder's suffix.
    tree.write(QStringLiteral("user-units/broken.service"), "x");
    // The suffix does not match the unit folder's, so scan skips it even though it has an entry.
    tree.entry(QStringLiteral("user-units/notes.txt"), {QStringLiteral("notes"), std::nullopt, false, false});
    // Only these names come back from the loaded query, so only sync and daemon report isLoaded.
    tree.sources.loaded = {QStringLiteral("sync.service"), QStringLiteral("daemon.service")};

    const QList<StartupItem> items = StartupScanner::scan(tree.environment());
    // Loaded state is fetched once per scan, not once per item.
    EXPECT_EQ(tree.sources.loadedQueries, 1);
    struct Expected {
        const char* label;
        const char* file;
        StartupScope scope;
        bool isLoaded;
    };
    // The leftover first, then by label.
    const Expected expected[] = {
        {"tray", "autostart/tray.desktop", StartupScope::user, false},
        {"daemon.service", "system-units/daemon.service", StartupScope::system, true},
        {"idle.service", "shared-units/idle.service", StartupScope::allUsers, false},
        {"sync.service", "user-units/sync.service", StartupScope::user, true},
    };
    // Four items: broken.service and notes.txt are left out.
    ASSERT_EQ(items.size(), std::size(expected));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const StartupItem& item = items.at(i);
        const Expected& e = expected[i];
        EXPECT_EQ(item.label, QLatin1String(e.label)) << i;
        EXPECT_EQ(item.filePath, tree.path(QLatin1String(e.file))) << e.label;
        EXPECT_EQ(item.scope, e.scope) << e.label;
        EXPECT_EQ(item.isLoaded, e.isLoaded) << e.label;
        // Scripted entries are keyed by full path, so the item's filePath finds the entry it was
        // read from.
        const StartupEntry& entry = tree.sources.entries.value(item.filePath);
        EXPECT_EQ(item.program, entry.program) << e.label;
        EXPECT_EQ(item.runsAtLoad, entry.runsAtLoad) << e.label;
        EXPECT_EQ(item.keepAlive, entry.keepAlive) << e.label;
    }
}

TEST(StartupSort, LeftoversFirstThenLabelsByCodePoint)
{
    const QString composed = QStringLiteral("caf\u00e9");
    // The same word spelled as e followed by a combining accent.
    const QString decomposed = QStringLiteral("cafe\u0301");
    auto item = [](const QString& label, const char* program, const char* path) {
        StartupItem made;
        made.label = label;
        made.filePath = QString::fromUtf8(path);
        if (program) made.program = QString::fromUtf8(program);
        return made;
    };
    // A null program means the item has no program, so it is never a leftover.
    QList<StartupItem> items{
        item(QStringLiteral("alpha"), "/present", "/1"),
        item(decomposed, nullptr, "/2"),
        item(QStringLiteral("zeta"), "/gone", "/3"),
        item(QStringLiteral("Beta"), nullptr, "/4"),
        item(composed, "/present", "/5"),
        item(QStringLiteral("\U0001F600"), nullptr, "/6"), // above every BMP letter as a code point
        item(QStringLiteral("\uFF21"), nullptr, "/7"),      // a full-width A: below it as a code point
        item(QStringLiteral("apple"), "/also-gone", "/8"),
    };
    // Only /present exists. Items with /gone and /also-gone are leftovers and sort first: apple,
    // then zeta.
    const StartupLeftover::FileExists exists = [](const QString& path) { return path == QLatin1String("/present"); };
    StartupScanner::sortItems(items, exists, {});
    QStringList order;
    for (const StartupItem& sorted : items) order.append(sorted.filePath);
    // Composed and decomposed spellings tie and keep their scan order.
    EXPECT_EQ(order, (QStringList{"/8", "/3", "/4", "/1", "/2", "/5", "/7", "/6"}));
}

} // namespace
} // namespace orvalis
