/*
 * Decides whether a scanned path can be moved to the Trash by the clean-up. The constructor
 * gathers the trusted start folders (home, app caches, downloads, project roots) and finds the
 * device of the Trash from its nearest existing folder. obstacle() finds the first start that
 * holds a path, then stats each folder between the start and the path and refuses links, vanished
 * or replaced folders, another device or a held mount. admit() keeps the first refused path so
 * note() can word it, and the free functions turn an obstacle into localized text.
 */
#include "app/Core/Storage/StorageReach.h"

#include "app/Core/Storage/StorageScan.h"
#include "app/Core/Values/L10n.h"

namespace orvalis {

StorageReach::StorageReach(const StorageEnvironment& environment) : environment_(environment)
{
    const StoragePlaces& places = environment.places;
    const auto trust = [&](const QByteArray& folder) {
        // Never /, nor a folder that holds home: a start is a place of the user's own.
        if (folder.isEmpty() || folder == "/" || !folder.startsWith('/')) return;
        if (folder != places.home && isInside(places.home, folder)) return;
        // Order matters because startOf() returns the first match: home goes in first, so a path
        // below a project root inside home resolves to home.
        if (!starts_.contains(folder)) starts_.append(folder);
    };
    trust(places.home);
    trust(places.appCaches);
    trust(places.downloads);
    for (const QByteArray& root : StorageScan::projectRootFolders(environment)) trust(root);

    // The Trash may not exist yet: it will be made on the drive of its nearest existing folder.
    for (QByteArray folder = places.trashFiles; folder.startsWith('/'); folder = parentPath(folder)) {
        if (const std::optional<FileStat> stat = environment.files->stat(folder)) {
            trashDevice_ = stat->device;
            break;
        }
        // Once the root itself has been tried there is nothing above it to look at; if no folder
        // stats at all, trashDevice_ stays empty and obstacle() skips the drive check.
        if (folder == "/") break;
    }
}

std::optional<QByteArray> StorageReach::startOf(const QByteArray& path) const
{
    for (const QByteArray& start : starts_)
        if (path != start && isInside(path, start)) return start;
    return std::nullopt;
}

std::optional<StorageObstacle> StorageReach::obstacle(const QByteArray& path, const FileStat& stat, bool holdsMount) const
{
    const std::optional<QByteArray> start = startOf(path);
    if (!start) return StorageObstacle::outside;
    QByteArray folder = *start;
    // Drops the start and its slash: start /h and path /h/a/b/c give parts a, b, c; the loop stats
    // /h/a and /h/a/b, and the last part is judged by the caller's `stat`.
    const QByteArrayList parts = path.sliced(start->size() + 1).split('/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += '/' + parts[i];
        const std::optional<FileStat> step = environment_.files->stat(folder);
        // A link step counts as linked even if it would lead to a folder; any other missing or
        // non-folder step means the tree changed since the scan.
        if (step && step->type == FileType::symlink) return StorageObstacle::linked;
        if (!step || step->type != FileType::directory) return StorageObstacle::changed;
    }
    // The first matching reason wins, in the order link, drive, mount.
    if (stat.type == FileType::symlink) return StorageObstacle::linked;
    if (trashDevice_ && stat.device != *trashDevice_) return StorageObstacle::otherDrive;
    if (holdsMount) return StorageObstacle::holdsMount;
    return std::nullopt;
}

bool StorageReach::admit(const QByteArray& path, const FileStat& stat, bool holdsMount)
{
    const std::optional<StorageObstacle> why = obstacle(path, stat, holdsMount);
    // Only the first refusal is kept; later ones still return false but leave the note unchanged.
    if (why && !firstLeft_) firstLeft_ = StorageLeft{path, *why};
    return !why;
}

std::optional<QString> StorageReach::note() const
{
    if (!firstLeft_) return std::nullopt;
    return leftOutNote(*firstLeft_, environment_.places);
}

QString obstacleReason(StorageObstacle why)
{
    switch (why) {
    case StorageObstacle::changed: return L10n::tr("it changed or went away since the scan");
    case StorageObstacle::linked: return L10n::tr("the way to it passes through a symbolic link");
    case StorageObstacle::otherDrive: return L10n::tr("it is on another drive than the Trash");
    case StorageObstacle::holdsMount: return L10n::tr("a drive is mounted inside it");
    case StorageObstacle::outside: return L10n::tr("it is outside your home folder");
    // Failed has no text of its own and shares the fallback below, as does any value outside the
    // listed cases.
    case StorageObstacle::failed: break;
    }
    return L10n::tr("the system refused to move it");
}

QString leftOutNote(const StorageLeft& left, const StoragePlaces& places)
{
    return L10n::format("Left out %@: %@.", places.homeRelative(left.path), obstacleReason(left.why));
}

QString leftBehindText(const QList<StorageLeft>& left, const StoragePlaces& places)
{
    if (left.isEmpty()) return {};
    QString text =
        L10n::format("Left %@ where it is: %@.", places.homeRelative(left.constFirst().path), obstacleReason(left.constFirst().why));
    // Only the first item is named and the rest are counted: three items left give the first one's
    // sentence followed by "2 more items stayed too."
    if (left.size() > 1)
        text += QLatin1Char(' ') + L10n::plural(left.size() - 1, "%lld more item stayed too.", "%lld more items stayed too.");
    return text;
}

} // namespace orvalis
