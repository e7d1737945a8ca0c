/*
 * Checks the fixed catalogue of storage kinds and groups: declared order, raw names, group, safety
 * rating and position. Also checks the text and symbol lookups, equality of actions and items, and
 * the ids made from paths that are not valid UTF-8. The raw-name lookups are checked in both
 * directions, so a renamed or reordered kind fails here.
 */
#include "app/Core/Storage/StorageItem.h"
#include "app/Core/Storage/StorageKind.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(StorageCatalogue, KindsKeepTheirOrderRawValuesGroupsAndSafety)
{
    // One expected row per kind, in the order allCases returns them.
    struct Row {
        const char* raw;
        StorageGroup group;
        StorageSafety safety;
    };
    const Row rows[] = {
        {"derivedData", StorageGroup::xcode, StorageSafety::safe},
        {"deviceSupport", StorageGroup::xcode, StorageSafety::safe},
        {"archives", StorageGroup::xcode, StorageSafety::keep},
        {"simulatorDevices", StorageGroup::xcode, StorageSafety::safe},
        {"simulatorCaches", StorageGroup::xcode, StorageSafety::safe},
        {"nodeModules", StorageGroup::projects, StorageSafety::safe},
        {"homebrew", StorageGroup::packages, StorageSafety::safe},
        {"npm", StorageGroup::packages, StorageSafety::safe},
        {"pnpm", StorageGroup::packages, StorageSafety::safe},
        {"yarn", StorageGroup::packages, StorageSafety::safe},
        {"pip", StorageGroup::packages, StorageSafety::safe},
        {"uv", StorageGroup::packages, StorageSafety::safe},
        {"cargo", StorageGroup::packages, StorageSafety::safe},
        {"go", StorageGroup::packages, StorageSafety::safe},
        {"cocoapods", StorageGroup::packages, StorageSafety::safe},
        {"gradle", StorageGroup::packages, StorageSafety::safe},
        {"docker", StorageGroup::docker, StorageSafety::checkFirst},
        {"appCaches", StorageGroup::mac, StorageSafety::checkFirst},
        {"trash", StorageGroup::mac, StorageSafety::checkFirst},
        {"downloads", StorageGroup::mac, StorageSafety::checkFirst},
    };
    const QList<StorageKind> kinds = allCases<StorageKind>();
    // Checked first, because the loop indexes rows by the kinds list.
    ASSERT_EQ(kinds.size(), 20);
    for (int i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(rawValue(kinds[i]), QLatin1String(rows[i].raw));
        // Parsing each raw name must give back the same kind.
        EXPECT_EQ(fromRawValue<StorageKind>(QString::fromLatin1(rows[i].raw)), kinds[i]);
        EXPECT_EQ(group(kinds[i]), rows[i].group);
        EXPECT_EQ(safety(kinds[i]), rows[i].safety);
        // Each kind's position equals its index in allCases.
        EXPECT_EQ(position(kinds[i]), i);
    }
    // Raw names match exactly: "Docker" with a capital letter is not a kind.
    EXPECT_EQ(fromRawValue<StorageKind>(u"Docker"), std::nullopt);
    // Group raw values are not the kind names: lowercase "docker" is rejected, while "Package
    // managers" parses to packages.
    EXPECT_EQ(fromRawValue<StorageGroup>(u"docker"), std::nullopt);
    EXPECT_EQ(fromRawValue<StorageGroup>(u"Package managers"), StorageGroup::packages);
    EXPECT_EQ(title(StorageGroup::mac), QStringLiteral("Your computer"));
    // Exactly these two kinds are privacy-protected.
    EXPECT_EQ(privacyProtectedKinds(), (QSet<StorageKind>{StorageKind::trash, StorageKind::downloads}));
}

TEST(StorageCatalogue, PackageManagersShareTextAndSymbolButNotTitles)
{
    QSet<QString> titles;
    // Only kinds for which isPackageCache is true are checked; all of them must share npm's
    // explanation and symbol.
    for (StorageKind kind : allCases<StorageKind>()) {
        if (!isPackageCache(kind)) continue;
        EXPECT_EQ(explanation(kind), explanation(StorageKind::npm));
        EXPECT_EQ(symbol(kind), QStringLiteral("cube.box.fill"));
        titles.insert(title(kind));
    }
    // The set keeps each title once, so 9 means nine different titles among those kinds.
    EXPECT_EQ(titles.size(), 9);
    EXPECT_EQ(title(StorageKind::homebrew), QStringLiteral("Homebrew downloads"));
    EXPECT_EQ(label(StorageSafety::keep), QStringLiteral("Keep unless you are sure"));
}

TEST(StorageCatalogue, ActionsAndItemsCompareEveryField)
{
    const QStringList arguments{QStringLiteral("cleanup")};
    // Command actions compare on path, arguments and the number. Changing 10 to 11 makes them
    // unequal.
    EXPECT_EQ(StorageAction::command(QStringLiteral("/bin/x"), arguments, 10),
              StorageAction::command(QStringLiteral("/bin/x"), arguments, 10));
    EXPECT_NE(StorageAction::command(QStringLiteral("/bin/x"), arguments, 10),
              StorageAction::command(QStringLiteral("/bin/x"), arguments, 11));
    EXPECT_NE(StorageAction::trash(), StorageAction::emptyTrash());
    // An empty command still differs from the trash action.
    EXPECT_NE(StorageAction::trash(), StorageAction::command({}, {}, 0));

    StorageItem a{QStringLiteral("/a"), StorageKind::npm, QStringLiteral("a"), std::nullopt, 1, {}, std::nullopt};
    StorageItem b = a;
    // Changing only bytes makes the items unequal.
    b.bytes = 2;
    EXPECT_NE(a, b);
}

TEST(StorageCatalogue, ItemIdsKeepNonUtf8PathsApart)
{
    // A path that is valid UTF-8 keeps its text as its id.
    EXPECT_EQ(storageItemId("/home/ann/café"), QStringLiteral("/home/ann/café"));
    // This path holds a byte that is not valid UTF-8. Its id begins with '%', and two such paths
    // that differ only in that byte get different ids.
    const QString latin1 = storageItemId("/home/ann/caf\xe9");
    const QString other = storageItemId("/home/ann/caf\xe8");
    EXPECT_TRUE(latin1.startsWith(QLatin1Char('%')));
    EXPECT_NE(latin1, other);
}

} // namespace
} // namespace orvalis
