/*
 * Carries out a category's clean-up in one of three ways: it runs the category's command, deletes
 * the Trash entries lying directly in the Trash files folder, or moves measured files to the
 * Trash. Every path is first brought to a clean absolute form and checked against the root, the
 * home folder and the Trash root. Moves go through StorageReach and the Trash can, which receive
 * each file's measured identity, and every outcome is recorded in a StorageCleanReport. A stop
 * request ends the loops between files, and the work already done stays reported.
 */
#include "app/Core/Storage/StorageScan.h"

#include "app/Core/Storage/StorageReach.h"
#include "Helper/Shared/Base/Numeric.h"

namespace orvalis::StorageScan {
namespace {

// The freedesktop Trash folder that holds files/ and info/ (or the one Trash folder elsewhere).
QByteArray trashRoot(const StoragePlaces& places)
{
    // With an info folder, the root is the parent of the files folder: trashFiles
    // "/h/.local/share/Trash/files" gives "/h/.local/share/Trash".
    return places.trashInfo.isEmpty() ? places.trashFiles : parentPath(places.trashFiles);
}

} // namespace

// Resolves empty, "." and ".." parts as text, without touching the disk. A ".." at the root is
// dropped, so "/a/../../b//c/." gives "/b/c". Any input, even a relative one, comes back absolute.
QByteArray cleanPath(const QByteArray& path)
{
    QByteArrayList parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        if (part == "..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

bool isMovable(const QByteArray& path, const StoragePlaces& places)
{
    // Only a path already in clean absolute form and free of NUL bytes qualifies. "/a/./b" or
    // "a/b" is refused rather than rewritten.
    if (!path.startsWith('/') || path.contains('\0') || cleanPath(path) != path) return false;
    // Neither the root nor the home folder itself may be moved.
    if (path == "/" || path == cleanPath(places.home)) return false;
    // Paths that isInside places under the Trash root are refused, so nothing is moved into the
    // Trash twice.
    return !isInside(path, cleanPath(trashRoot(places)));
}

qint64 removeItems(const QList<StorageFile>& files, const QByteArray& folder, const StorageEnvironment& environment,
                   std::stop_token stop)
{
    // Without a Trash can nothing is deleted and zero bytes are reported.
    if (!environment.trash) return 0;
    const QByteArray inside = cleanPath(folder);
    // Only a request for the Trash files folder itself goes ahead; any other folder gives zero.
    if (inside != cleanPath(environment.places.trashFiles)) return 0;
    qint64 freed = 0;
    for (const StorageFile& file : files) {
        if (stop.stop_requested()) break;
        if (!file.path.startsWith('/')) continue;
        const QByteArray path = cleanPath(file.path);
        // Only direct children of the Trash files folder are deleted. The folder itself and deeper
        // paths such as "/T/files/a/b" are skipped.
        if (path == inside || parentPath(path) != inside) continue;
        // Each entry is deleted by its last name and the identity it had when listed. The bytes
        // removeEntry reports are summed with saturation instead of overflowing.
        freed = saturatingAdd(int64_t{freed}, int64_t{environment.trash->removeEntry(lastComponent(path), file.identity)});
    }
    return freed;
}

namespace {

// Each refusal maps to the obstacle of the same name; failed, and any value outside the enum, give
// failed.
StorageObstacle obstacleOf(TrashRefusal refusal)
{
    switch (refusal) {
    case TrashRefusal::changed: return StorageObstacle::changed;
    case TrashRefusal::linked: return StorageObstacle::linked;
    case TrashRefusal::otherDrive: return StorageObstacle::otherDrive;
    case TrashRefusal::holdsMount: return StorageObstacle::holdsMount;
    case TrashRefusal::failed: break;
    }
    return StorageObstacle::failed;
}

void moveItems(const QList<StorageItem>& items, const StorageEnvironment& environment, std::stop_token stop,
               StorageCleanReport& report)
{
    const StorageReach reach(environment);
    for (const StorageItem& item : items) {
        for (const StorageFile& file : item.urls) {
            // Checked before each file, so a stop leaves the earlier moves done and counted in the
            // report.
            if (stop.stop_requested()) return;
            const std::optional<QByteArray> start = reach.startOf(file.path);
            // A file that StorageReach gives no start for, or that isMovable refuses, is reported
            // as outside and is not touched.
            if (!start || !isMovable(file.path, environment.places)) {
                report.left.append({file.path, StorageObstacle::outside});
                continue;
            }
            // The reach start and the measured identity are passed to the Trash can, which returns
            // either the new entry name or a refusal.
            const TrashMove move = environment.trash->moveToTrash(*start, file.path, file.identity);
            if (!move.entry) {
                report.left.append({file.path, obstacleOf(move.refusal)});
                continue;
            }
            // What moved is what now lies in the Trash, whatever was written to it since the scan.
            const qint64 bytes = size(environment.places.trashFiles + '/' + *move.entry, *environment.files);
            // The sum saturates at the largest qint64 instead of wrapping.
            report.moved = saturatingAdd(int64_t{report.moved}, int64_t{bytes});
        }
    }
}

} // namespace

// A command action only runs its program, and only when a runner exists and the path is absolute.
// The runner's output is ignored and the report stays empty.
StorageCleanReport perform(const StorageAction& action, const QList<StorageItem>& items,
                           const StorageEnvironment& environment, std::stop_token stop)
{
    StorageCleanReport report;
    if (action.type == StorageAction::Type::command) {
        if (environment.run && action.path.startsWith(QLatin1Char('/')))
            environment.run(action.path, action.arguments, action.timeout);
        return report;
    }
    if (!environment.trash) return report;
    // Orphan records older than orphanRecordAge are cleared before any deletion or move, as the
    // Trash scanner also does before it lists.
    environment.trash->removeOrphanRecords(orphanRecordAge);
    if (action.type == StorageAction::Type::emptyTrash) {
        QList<StorageFile> files;
        for (const StorageItem& item : items) files += item.urls;
        // The items' files are gathered into one list, and only those lying directly in trashFiles
        // are deleted.
        report.removed = removeItems(files, environment.places.trashFiles, environment, stop);
    } else {
        moveItems(items, environment, stop, report);
    }
    return report;
}

} // namespace orvalis::StorageScan
