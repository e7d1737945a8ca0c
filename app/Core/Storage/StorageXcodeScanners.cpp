/*
 * Scans Xcode's and the simulator's folders. Four scanners list a fixed folder, turn each entry
 * into an item through fileItem(), group them with category() and offer them for the Trash,
 * without asking a StorageReach. unavailableSimulators() instead asks xcrun simctl for the
 * unavailable devices as JSON, sums the sizes of their folders under Devices, and offers one item
 * whose action is simctl's delete command rather than a move. A folder that cannot be listed reads
 * as empty.
 */
#include "app/Core/Storage/StorageScan.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvalis::StorageScan {
namespace {

// Each name is looked for as "<platform> DeviceSupport" inside the Xcode folder; one that is
// missing simply lists empty.
constexpr const char* kDeviceSupportPlatforms[] = {"iOS", "macOS", "watchOS", "tvOS", "visionOS", "xrOS"};

QList<DirectoryEntry> entriesOf(const QByteArray& folder, const StorageEnvironment& environment)
{
    // A failed listing and an empty folder look the same to callers; archives() calls list()
    // itself to tell them apart.
    return environment.files->list(folder).value_or(QList<DirectoryEntry>{});
}

// A udid names a folder directly inside Devices, so anything that could reach elsewhere is
// not one.
bool isSinglePathComponent(const QString& name)
{
    // An empty name, ".", "..", a slash or a NUL would make devicesFolder + '/' + udid point
    // somewhere else or end early.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

QString derivedDataTitle(const QByteArray& name)
{
    // Empty pieces are dropped first: "App-abc" gives "App", "My-App-abc" gives "My-App", and
    // "a--b-c" gives "a-b" with the double dash collapsed.
    QByteArrayList pieces = name.split('-');
    pieces.removeAll(QByteArray());
    // With fewer than two pieces the name is shown whole: "-x" leaves only "x", so the title is
    // "-x".
    if (pieces.size() < 2) return displayPath(name);
    pieces.removeLast();
    return displayPath(pieces.join('-'));
}

std::optional<StorageCategory> derivedData(const StorageEnvironment& environment, std::stop_token stop)
{
    const QByteArray folder = environment.places.xcode + "/DerivedData";
    QList<StorageItem> items;
    for (const DirectoryEntry& entry : entriesOf(folder, environment)) {
        // Each direct entry becomes one item, titled from its name and dated by its modification
        // time.
        if (auto item = fileItem(StorageKind::derivedData, folder + '/' + entry.name, derivedDataTitle(entry.name),
                                 std::nullopt, entry.stat.modified, environment, stop))
            items.append(std::move(*item));
    }
    return category(StorageKind::derivedData, std::move(items));
}

std::optional<StorageCategory> deviceSupport(const StorageEnvironment& environment, std::stop_token stop)
{
    QList<StorageItem> items;
    for (const char* platform : kDeviceSupportPlatforms) {
        const QByteArray folder = environment.places.xcode + '/' + platform + " DeviceSupport";
        for (const DirectoryEntry& entry : entriesOf(folder, environment)) {
            // The platform leads the title, so an entry "17.0" under iOS reads "iOS 17.0".
            const QString title = QLatin1String(platform) + QLatin1Char(' ') + displayPath(entry.name);
            if (auto item = fileItem(StorageKind::deviceSupport, folder + '/' + entry.name, title, std::nullopt,
                                     entry.stat.modified, environment, stop))
                items.append(std::move(*item));
        }
    }
    return category(StorageKind::deviceSupport, std::move(items));
}

std::optional<StorageCategory> archives(const StorageEnvironment& environment, std::stop_token stop)
{
    const QByteArray folder = environment.places.xcode + "/Archives";
    const std::optional<QList<DirectoryEntry>> dateFolders = environment.files->list(folder);
    // An Archives folder that cannot be listed gives no category at once; unreadable date folders
    // only add nothing.
    if (!dateFolders) return std::nullopt;
    QList<StorageItem> items;
    for (const DirectoryEntry& dateFolder : *dateFolders) {
        const QByteArray datePath = folder + '/' + dateFolder.name;
        for (const DirectoryEntry& entry : entriesOf(datePath, environment)) {
            // The extension is what follows the last point of a name that does not start with it.
            const qsizetype point = entry.name.lastIndexOf('.');
            // "App.xcarchive" has its point at 3 and becomes "App"; ".xcarchive" (point 0) and
            // "App.xcarchive.zip" (extension "zip") are skipped.
            if (point <= 0 || entry.name.sliced(point + 1) != "xcarchive") continue;
            if (auto item = fileItem(StorageKind::archives, datePath + '/' + entry.name,
                                     displayPath(entry.name.first(point)), displayPath(dateFolder.name),
                                     entry.stat.modified, environment, stop))
                items.append(std::move(*item));
        }
    }
    return category(StorageKind::archives, std::move(items));
}

std::optional<StorageCategory> simulatorCaches(const StorageEnvironment& environment, std::stop_token stop)
{
    QList<StorageItem> items;
    // A single fixed folder, shown under a fixed display path and with no date.
    if (auto item = fileItem(StorageKind::simulatorCaches, environment.places.simulator + "/Caches",
                             QStringLiteral("~/Library/Developer/CoreSimulator/Caches"), std::nullopt, std::nullopt,
                             environment, stop))
        items.append(std::move(*item));
    return category(StorageKind::simulatorCaches, std::move(items));
}

std::optional<StorageCategory> unavailableSimulators(const QByteArray& devicesFolder,
                                                     const StorageEnvironment& environment, std::stop_token stop)
{
    // xcrun is run only when the Devices folder exists and a runner is set.
    if (!environment.files->stat(devicesFolder) || !environment.run) return std::nullopt;
    const QString output = environment.run(QStringLiteral("/usr/bin/xcrun"),
                                           {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"),
                                            QStringLiteral("unavailable"), QStringLiteral("-j")},
                                           15);
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8());
    // Output that is not a JSON object, empty output included, gives nothing.
    if (!document.isObject()) return std::nullopt;
    const QJsonValue devices = document.object().value(QLatin1String("devices"));
    if (!devices.isObject()) return std::nullopt;
    const QJsonObject runtimes = devices.toObject();
    for (auto runtime = runtimes.begin(); runtime != runtimes.end(); ++runtime)
        if (!runtime.value().isArray()) return std::nullopt;

    QStringList udids;
    for (auto runtime = runtimes.begin(); runtime != runtimes.end(); ++runtime) {
        for (const QJsonValue& device : runtime.value().toArray()) {
            const QJsonValue udid = device.toObject().value(QLatin1String("udid"));
            // Devices without a string udid, or whose udid is not a single name, are passed over.
            if (udid.isString() && isSinglePathComponent(udid.toString())) udids.append(udid.toString());
        }
    }
    // No usable udid gives nothing, even when Devices holds folders.
    if (udids.isEmpty()) return std::nullopt;

    qint64 total = 0;
    for (const QString& udid : udids)
        total = saturatingAdd(int64_t{total}, int64_t{size(devicesFolder + '/' + udid.toUtf8(), *environment.files, stop)});
    // The item lists no files: the action is the command, so the clean-up has no paths to move.
    StorageItem item{QStringLiteral("simctl-unavailable"), StorageKind::simulatorDevices,
                     L10n::plural(udids.size(), "%lld simulator", "%lld simulators"),
                     L10n::tr("Deleted with xcrun simctl delete unavailable"), total, {}, std::nullopt};
    // The category's total equals its one item's bytes.
    return StorageCategory{StorageKind::simulatorDevices, total, {std::move(item)},
                           StorageAction::command(QStringLiteral("/usr/bin/xcrun"),
                                                  {QStringLiteral("simctl"), QStringLiteral("delete"),
                                                   QStringLiteral("unavailable")},
                                                  120),
                           std::nullopt};
}

} // namespace orvalis::StorageScan
