/*
 * Builds three home-folder findings: app caches, the Trash, and large old downloads. Each reads
 * the disk through the environment's FileTree and adds sizes with saturating sums. The cache and
 * download scanners check the stop token and return nothing rather than a partial result when
 * stopped. Both also pass their candidates through StorageReach, which admits the paths a later
 * clean-up may move and can supply a note about what it left out. The results become
 * StorageCategory values whose action tells perform how to clean them.
 */
#include "app/Core/Storage/StorageScan.h"

#include "app/Core/Storage/StorageReach.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"

#include <algorithm>

namespace orvalis::StorageScan {
namespace {

// How many cache folders are offered; the note's text names the same count.
constexpr qsizetype kShownAppCaches = 10;

} // namespace

std::optional<StorageCategory> appCaches(const StorageEnvironment& environment, std::stop_token stop)
{
    const StoragePlaces& places = environment.places;
    QList<DirectoryEntry> candidates;
    // An unreadable cache folder lists as empty, and developer cache folders named in places are
    // excluded here.
    for (DirectoryEntry& entry : environment.files->list(places.appCaches).value_or(QList<DirectoryEntry>{}))
        if (!places.devCacheFolders.contains(entry.name)) candidates.append(std::move(entry));

    qint64 total = 0;
    QList<StorageItem> items;
    StorageReach reach(environment);
    for (const DirectoryEntry& entry : candidates) {
        // A stop gives no category at all rather than a partial one.
        if (stop.stop_requested()) return std::nullopt;
        const QByteArray path = places.appCaches + '/' + entry.name;
        const TreeSize tree = measure(path, *environment.files, stop);
        // The total covers every candidate, including the folders that are not offered below.
        total = saturatingAdd(int64_t{total}, int64_t{tree.bytes});
        // The system's own caches count towards the total but are never offered.
        if (tree.contentBytes < 1 || entry.name.startsWith("com.apple.") || entry.stat.type == FileType::symlink) continue;
        // StorageReach decides whether a later clean-up could move the folder. A refused folder
        // stays in the total but not in the list.
        if (!reach.admit(path, entry.stat, tree.holdsMount)) continue;
        items.append(StorageItem{storageItemId(path), StorageKind::appCaches, displayPath(entry.name), std::nullopt,
                                 tree.bytes, {StorageFile{path, entry.stat.identity()}}, entry.stat.modified});
    }
    // A total under one byte means nothing to show, so no category is returned.
    if (total < 1) return std::nullopt;
    // The sort is stable and puts the largest first, so equal sizes keep their listing order; only
    // the first ten are then kept. Example: 14 candidates with 12 offered gives 10 shown, and the
    // note says 14 folders.
    std::stable_sort(items.begin(), items.end(),
                     [](const StorageItem& a, const StorageItem& b) { return a.bytes > b.bytes; });
    if (items.size() > kShownAppCaches) items.resize(kShownAppCaches);
    // The count in the note is of all candidates, not of the items offered.
    QString note = L10n::format("Showing the 10 largest of %lld folders. System caches are left alone.",
                                qint64(candidates.size()));
    // The reach note, if any, describes the places left out and is appended after a space.
    if (const std::optional<QString> left = reach.note()) note += QLatin1Char(' ') + *left;
    return StorageCategory{StorageKind::appCaches, total, std::move(items), StorageAction::trash(), note};
}

std::optional<StorageCategory> trash(const StorageEnvironment& environment, std::stop_token stop)
{
    const QByteArray& folder = environment.places.trashFiles;
    // Records a mover or an emptier killed half-way left behind go first.
    if (environment.trash) environment.trash->removeOrphanRecords(orphanRecordAge);
    const std::optional<QList<DirectoryEntry>> entries = environment.files->list(folder);
    if (!entries) {
        // No Trash folder yet is an empty Trash; one that exists but cannot be read is told.
        if (!environment.files->stat(folder)) return std::nullopt;
        return StorageCategory{StorageKind::trash, 0, {}, StorageAction::emptyTrash(),
                               L10n::tr("Orvalis cannot read the Trash folder. Check that it belongs to you and "
                                        "that you may open it.")};
    }
    qint64 total = 0;
    qint64 counted = 0;
    QList<StorageFile> files;
    for (const DirectoryEntry& entry : *entries) {
        const QByteArray path = folder + '/' + entry.name;
        total = saturatingAdd(int64_t{total}, int64_t{size(path, *environment.files, stop)});
        // The one fixed system file name adds to the bytes and is deleted with the rest, but is
        // left out of the shown item count.
        if (entry.name != ".DS_Store") ++counted;
        files.append(StorageFile{path, entry.stat.identity()});
    }
    // An empty Trash, or one whose entries all measure zero, gives no category.
    if (total <= 0) return std::nullopt;
    // A single item stands for the whole Trash, and its files list every entry so that emptyTrash
    // can delete each one.
    StorageItem item{storageItemId(folder), StorageKind::trash, L10n::plural(counted, "%lld item in the Trash", "%lld items in the Trash"),
                     std::nullopt, total, std::move(files), std::nullopt};
    return StorageCategory{StorageKind::trash, total, {std::move(item)}, StorageAction::emptyTrash(), std::nullopt};
}

// Walks the folder for regular, non-hidden files with at least minimum allocated bytes and at
// least stalenessSeconds of age, and makes one item for each.
QList<StorageItem> largeOldDownloads(const QByteArray& folder, qint64 minimum, Date now,
                                     const StorageEnvironment& environment, std::stop_token stop, StorageReach* reach)
{
    QList<StorageItem> items;
    bool stopped = false;
    environment.files->walk(
        folder,
        [&](const WalkEntry& entry) {
            if (stop.stop_requested()) {
                stopped = true;
                return WalkStep::stop;
            }
            // Hidden names are skipped; for a hidden directory, its whole subtree is skipped.
            if (entry.name.starts_with('.')) return WalkStep::skip;
            // Directories are descended into; symbolic links and other types are skipped.
            if (entry.stat.type == FileType::directory) return WalkStep::descend;
            if (entry.stat.type != FileType::regular) return WalkStep::skip;
            // Age comes from the birth time, else the modification time, else now. A file dated
            // now is too young to qualify.
            const Date date = entry.stat.born ? *entry.stat.born : entry.stat.modified.value_or(now);
            if (entry.stat.allocatedBytes < minimum || now.timeIntervalSince(date) < stalenessSeconds)
                return WalkStep::skip;
            const QByteArray path(entry.path.data(), qsizetype(entry.path.size()));
            // The reach is optional. When one is given, any file it refuses is left out.
            if (reach && !reach->admit(path, entry.stat, false)) return WalkStep::skip;
            // The detail is the parent folder relative to home.
            items.append(StorageItem{storageItemId(path), StorageKind::downloads,
                                     displayPath(QByteArray(entry.name.data(), qsizetype(entry.name.size()))),
                                     environment.places.homeRelative(parentPath(path)), entry.stat.allocatedBytes,
                                     {StorageFile{path, entry.stat.identity()}}, date});
            return WalkStep::skip;
        },
        stop);
    // A stop during the walk discards everything found, so callers never see a partial list.
    if (stopped || stop.stop_requested()) return {};
    return items;
}

} // namespace orvalis::StorageScan
