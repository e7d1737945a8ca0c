/*
 * Checks the scanners of Xcode and simulator folders against a temporary home laid out as
 * Library/Developer, with no real developer tools present. Commands go through the home's scripted
 * runner, which answers from outputs by the program and its arguments joined with spaces and
 * records every call, so a test can assert whether a command ran at all. Each scanner returns an
 * optional category, and titles reduces it to a sorted list of item titles.
 */
#include "app/Core/Storage/StorageScan.h"
#include "tests/Core/Storage/StorageTestHome.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using test::StorageTestHome;

// Sorting makes the comparisons independent of the order entries were scanned in; an absent
// category gives an empty list.
QStringList titles(const std::optional<StorageCategory>& category)
{
    QStringList found;
    if (category)
        for (const StorageItem& item : category->items) found << item.title;
    found.sort();
    return found;
}

TEST(StorageXcode, DerivedDataTitlesDropTheHashSuffix)
{
    // A trailing hyphenated part is dropped, while a name starting with its hyphen or having none
    // stays whole; the doubled hyphen keeps only what precedes both.
    const std::pair<QByteArray, QString> cases[] = {
        {"My-App-abcdefghij", "My-App"}, {"App-abc", "App"}, {"-abc", "-abc"},
        {"ModuleCache.noindex", "ModuleCache.noindex"}, {"a--b", "a"},
    };
    // Streams the input name so a failing case can be told apart.
    for (const auto& [name, expected] : cases) EXPECT_EQ(StorageScan::derivedDataTitle(name), expected) << name.constData();
}

TEST(StorageXcode, FolderScannersListTheirEntriesOnFakeTrees)
{
    StorageTestHome tree;
    tree.write("Library/Developer/Xcode/DerivedData/App-abc/Build/x");
    // A loose file in DerivedData becomes its own item under its full name.
    tree.write("Library/Developer/Xcode/DerivedData/.DS_Store", 100);
    // Holds no bytes of its own, so no item is made of it and its title is absent below.
    tree.makeFolder("Library/Developer/Xcode/DerivedData/Empty-xyz");
    // Device support titles join the platform word before the folder name with the version
    // folder's name.
    tree.write("Library/Developer/Xcode/iOS DeviceSupport/17.4 (21E213)/Symbols/a");
    tree.write("Library/Developer/Xcode/watchOS DeviceSupport/10.0/Symbols/a");
    // Only this entry becomes an archive item: its suffix is dropped from the title and the
    // enclosing dated folder becomes its detail.
    tree.write("Library/Developer/Xcode/Archives/2024-05-12/Shop 12.05.xcarchive/Info.plist");
    tree.write("Library/Developer/Xcode/Archives/2024-05-12/notes.txt");
    // A bare suffix with nothing before it makes no archive item, and neither does the loose notes
    // file.
    tree.write("Library/Developer/Xcode/Archives/2024-05-12/.xcarchive/x");
    tree.write("Library/Developer/CoreSimulator/Caches/dyld/x");
    const StorageEnvironment environment = tree.environment();

    EXPECT_EQ(titles(StorageScan::derivedData(environment)), (QStringList{".DS_Store", "App"}));
    EXPECT_EQ(titles(StorageScan::deviceSupport(environment)), (QStringList{"iOS 17.4 (21E213)", "watchOS 10.0"}));
    const auto archives = StorageScan::archives(environment);
    EXPECT_EQ(titles(archives), (QStringList{"Shop 12.05"}));
    ASSERT_TRUE(archives);
    EXPECT_EQ(archives->items[0].detail, QStringLiteral("2024-05-12"));
    // The caches come back as one item titled by their home-relative path.
    EXPECT_EQ(titles(StorageScan::simulatorCaches(environment)),
              (QStringList{"~/Library/Developer/CoreSimulator/Caches"}));
}

TEST(StorageXcode, UnavailableSimulatorsAskXcrunOnlyWhenDevicesExist)
{
    StorageTestHome tree;
    const StorageEnvironment environment = tree.environment();
    const QByteArray devices = tree.path("Library/Developer/CoreSimulator/Devices");
    // Must match exactly the key the runner builds from program and arguments, or the scan sees
    // empty output.
    const QString listing = QStringLiteral("/usr/bin/xcrun simctl list devices unavailable -j");

    // Without a Devices folder the scan gives nothing and never runs the command.
    EXPECT_EQ(StorageScan::scan(StorageKind::simulatorDevices, environment), std::nullopt);
    EXPECT_TRUE(tree.calls.isEmpty());

    tree.makeFolder("Library/Developer/CoreSimulator/Devices");
    tree.outputs[listing] = QStringLiteral(R"({"devices":{}})");
    // A listing with no devices gives no category.
    EXPECT_EQ(StorageScan::unavailableSimulators(devices, environment), std::nullopt);
    tree.outputs[listing] = QStringLiteral("not json");
    // Output that does not parse as JSON gives no category either.
    EXPECT_EQ(StorageScan::unavailableSimulators(devices, environment), std::nullopt);

    // Folders of gone devices add 0; a udid that is not one path component is ignored.
    tree.write("Library/Developer/CoreSimulator/Devices/AAA/data/x", 10'000);
    tree.write("Library/Developer/CoreSimulator/secret", 10'000);
    // Only AAA and BBB count as devices: an entry without a udid, a numeric udid and udids that
    // are not one path component are skipped, which keeps the sibling secret file out of the
    // total.
    tree.outputs[listing] = QStringLiteral(
        R"({"devices":{"iOS-16":[{"udid":"AAA"},{"udid":"BBB"},{"name":"no udid"}],"iOS-15":[{"udid":"../secret"},{"udid":".."},{"udid":7}]}})");
    const auto category = StorageScan::unavailableSimulators(devices, environment);
    ASSERT_TRUE(category);
    // BBB has no folder and adds 0, so the bytes are exactly AAA's.
    EXPECT_EQ(category->bytes, StorageScan::size(devices + "/AAA", tree.files));
    ASSERT_EQ(category->items.size(), 1);
    EXPECT_EQ(category->items[0].id, QStringLiteral("simctl-unavailable"));
    // The two counted devices are shown as one summary item with no paths, removed by a single
    // command rather than by moving files.
    EXPECT_EQ(category->items[0].title, QStringLiteral("2 simulators"));
    EXPECT_TRUE(category->items[0].urls.isEmpty());
    EXPECT_EQ(category->action,
              StorageAction::command(QStringLiteral("/usr/bin/xcrun"), {"simctl", "delete", "unavailable"}, 120));

    tree.outputs[listing] = QStringLiteral(R"({"devices":{"iOS-16":[{"udid":"GONE"}]}})");
    const auto gone = StorageScan::unavailableSimulators(devices, environment);
    ASSERT_TRUE(gone);
    // A listed device whose folder is gone still yields a category, holding 0 bytes, unlike an
    // empty listing.
    EXPECT_EQ(gone->bytes, 0);
}

} // namespace
} // namespace orvalis
