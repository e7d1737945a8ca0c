/*
 * Holds the shared rules of the storage scanners and sends each kind to its scanner. measure()
 * sizes a file or tree as du does, counting hard-linked non-folders as 0 and skipping anything
 * mounted inside, and fileItem() builds on it to turn one path into an offered item, asking a
 * StorageReach first when one is given. category() sorts and sums a kind's items. scan() picks the
 * scanner, and for node_modules and downloads makes a fresh StorageReach whose note goes with the
 * category.
 */
#include "app/Core/Storage/StorageScan.h"

#include "app/Core/Storage/StorageReach.h"

#include "Helper/Shared/Base/Numeric.h"

#include <algorithm>

namespace orvalis::StorageScan {

namespace {

// The bytes an object gives back when it goes, by itself.
qint64 ownBytes(const FileStat& stat)
{
    // A folder always counts its blocks; a file with 8192 allocated bytes counts 8192 with one
    // link and 0 with two.
    return stat.type != FileType::directory && stat.linkCount >= 2 ? 0 : stat.allocatedBytes;
}

} // namespace

TreeSize measure(const QByteArray& path, const FileTree& files, std::stop_token stop)
{
    const std::optional<FileStat> top = files.stat(path);
    // A missing path or a link gives all zeros, so a link is never followed or measured.
    if (!top || top->type == FileType::symlink) return {};
    // For a folder the top's own blocks go into bytes but not contentBytes; for a file both get
    // its bytes and no walk follows.
    TreeSize tree{ownBytes(*top), top->type == FileType::directory ? 0 : ownBytes(*top), false};
    if (top->type != FileType::directory) return tree;

    qint64 counted = 0;
    files.walk(
        path,
        [&](const WalkEntry& entry) {
            // The pre-increment makes the first look at the 4000th entry, then the 8000th; between
            // looks the walk keeps going.
            if (++counted % cancellationInterval == 0 && stop.stop_requested()) return WalkStep::stop;
            // What is mounted inside goes with neither a move nor a removal.
            if (entry.stat.device != top->device || entry.stat.mountRoot) {
                // The mount is skipped, not descended, so nothing below it is counted.
                tree.holdsMount = true;
                return WalkStep::skip;
            }
            const qint64 bytes = ownBytes(entry.stat);
            // The saturating sum clamps at the top of the range instead of wrapping on a huge
            // tree.
            tree.bytes = saturatingAdd(int64_t{tree.bytes}, int64_t{bytes});
            if (entry.stat.type != FileType::directory)
                tree.contentBytes = saturatingAdd(int64_t{tree.contentBytes}, int64_t{bytes});
            return WalkStep::descend;
        },
        // The walk itself is not stopped here: the count above decides when to look.
        std::stop_token{});
    // After a stop the partly counted tree is returned as it stands.
    return tree;
}

qint64 size(const QByteArray& path, const FileTree& files, std::stop_token stop)
{
    return measure(path, files, stop).bytes;
}

std::optional<StorageItem> fileItem(StorageKind kind, const QByteArray& path, QString title,
                                    std::optional<QString> detail, std::optional<Date> date,
                                    const StorageEnvironment& environment, std::stop_token stop, StorageReach* reach)
{
    const std::optional<FileStat> stat = environment.files->stat(path);
    if (!stat) return std::nullopt;
    if (stat->type == FileType::symlink) {
        // A place that is a link is never offered; the note says so.
        if (reach) reach->admit(path, *stat, false);
        return std::nullopt;
    }
    const TreeSize tree = measure(path, *environment.files, stop);
    // Empty folders, or folders of files linked elsewhere too, free next to nothing.
    if (tree.contentBytes <= 0) return std::nullopt;
    // The reach is asked only after measuring, because holdsMount comes from the walk.
    if (reach && !reach->admit(path, *stat, tree.holdsMount)) return std::nullopt;
    // The item's size is tree.bytes, folders' own blocks included, and it carries the identity
    // from the stat taken before measuring.
    return StorageItem{storageItemId(path), kind, std::move(title), std::move(detail), tree.bytes,
                       {StorageFile{path, stat->identity()}}, date};
}

std::optional<StorageCategory> category(StorageKind kind, QList<StorageItem> items, std::optional<QString> note)
{
    // No items but a note still gives a category, with total 0, so the note can be shown.
    if (items.isEmpty() && !note) return std::nullopt;
    // stable_sort keeps equal sizes in discovery order.
    std::stable_sort(items.begin(), items.end(),
                     [](const StorageItem& a, const StorageItem& b) { return a.bytes > b.bytes; });
    qint64 total = 0;
    for (const StorageItem& item : items) total = saturatingAdd(int64_t{total}, int64_t{item.bytes});
    return StorageCategory{kind, total, std::move(items), StorageAction::trash(), std::move(note)};
}

std::optional<QByteArray> executable(const QByteArrayList& paths, const FileTree& files)
{
    for (const QByteArray& path : paths)
        if (path.startsWith('/') && files.isExecutableFile(path)) return path;
    return std::nullopt;
}

std::optional<StorageCategory> scan(StorageKind kind, const StorageEnvironment& environment, std::stop_token stop)
{
    // Without a file tree no kind is scanned.
    if (!environment.files) return std::nullopt;
    switch (kind) {
    case StorageKind::derivedData: return derivedData(environment, stop);
    case StorageKind::deviceSupport: return deviceSupport(environment, stop);
    case StorageKind::archives: return archives(environment, stop);
    case StorageKind::simulatorDevices:
        return unavailableSimulators(environment.places.simulator + "/Devices", environment, stop);
    case StorageKind::simulatorCaches: return simulatorCaches(environment, stop);
    case StorageKind::nodeModules: {
        // Each of these kinds builds its own reach, so starts and the first place left out never
        // mix between kinds.
        StorageReach reach(environment);
        QList<StorageItem> items = staleNodeModules(std::nullopt, environment.now(), environment, stop, &reach);
        return category(kind, std::move(items), reach.note());
    }
    case StorageKind::homebrew: return homebrew(environment, stop);
    case StorageKind::docker: return docker(environment, stop);
    case StorageKind::appCaches: return appCaches(environment, stop);
    case StorageKind::trash: return trash(environment, stop);
    case StorageKind::downloads: {
        const StoragePlaces& places = environment.places;
        // A download folder that is home or holds it would offer the whole home as downloads.
        if (!places.downloads.startsWith('/') || isInside(places.home, places.downloads)) return std::nullopt;
        StorageReach reach(environment);
        QList<StorageItem> items =
            largeOldDownloads(places.downloads, largeDownloadMinimum, environment.now(), environment, stop, &reach);
        return category(kind, std::move(items), reach.note());
    }
    // Every kind not listed above is handled as a package cache.
    default: return packageCache(kind, environment, stop);
    }
}

} // namespace orvalis::StorageScan
