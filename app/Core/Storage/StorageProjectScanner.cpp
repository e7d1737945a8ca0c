/*
 * Finds node_modules folders in projects left untouched for the staleness period and turns each
 * into a nodeModules item. Roots come from the caller or from home entries whose names match the
 * layout's projectRoots, and either way they must pass usableRoot. A depth-limited walk collects
 * node_modules paths without entering them. lastActivity then dates each project from its own
 * files, one level of subfolders and the nearest git repository, and only projects older than
 * stalenessSeconds become items.
 */
#include "app/Core/Storage/StorageScan.h"

#include <algorithm>

namespace orvalis::StorageScan {
namespace {

// Files inside .git that change on checkout or commit, staging and fetch, read as signs of recent
// work.
constexpr const char* kGitActivityFiles[] = {"HEAD", "index", "FETCH_HEAD"};

bool namesMatch(const QByteArray& entry, const QByteArray& root, bool ignoreCase)
{
    return ignoreCase ? entry.compare(root, Qt::CaseInsensitive) == 0 : entry == root;
}

// A linked root is searched only when the user owns what it leads to, so a link to / or to
// another user's tree never offers their folders.
std::optional<QByteArray> usableRoot(const QByteArray& path, const StorageEnvironment& environment)
{
    const FileTree& files = *environment.files;
    const std::optional<FileStat> stat = files.stat(path);
    if (!stat) return std::nullopt;
    // A real directory is returned unresolved and skips the ownership check that links get.
    if (stat->type == FileType::directory) return path;
    if (stat->type != FileType::symlink) return std::nullopt;
    const std::optional<QByteArray> target = files.resolve(path);
    if (!target) return std::nullopt;
    const std::optional<FileStat> targetStat = files.stat(*target);
    if (!targetStat || targetStat->type != FileType::directory) return std::nullopt;
    const QByteArray home = files.resolve(environment.places.home).value_or(environment.places.home);
    // Never /, home itself or a folder that holds home.
    if (*target == "/" || isInside(home, *target)) return std::nullopt;
    // The link target must lie inside home or belong to the scanning user.
    if (isInside(*target, home) || targetStat->owner == environment.userId) return target;
    return std::nullopt;
}

void takeLatest(Date& latest, const std::optional<Date>& date)
{
    // Missing dates are ignored, and an equal date keeps the current value.
    if (date && *date > latest) latest = *date;
}

} // namespace

QByteArrayList projectRootFolders(const StorageEnvironment& environment)
{
    const StoragePlaces& places = environment.places;
    // An unreadable home gives no roots.
    const QList<DirectoryEntry> homeEntries = environment.files->list(places.home).value_or(QList<DirectoryEntry>{});
    QByteArrayList roots;
    // Roots follow projectRoots order, not home's listing order. With ignoreCase, one name can
    // match several entries, and entries leading to the same folder are kept once.
    for (const QByteArray& name : places.projectRoots) {
        for (const DirectoryEntry& entry : homeEntries) {
            if (!namesMatch(entry.name, name, places.projectRootsIgnoreCase)) continue;
            if (auto root = usableRoot(places.inHome(entry.name), environment); root && !roots.contains(*root))
                roots.append(*root);
        }
    }
    return roots;
}

Date lastActivity(const QByteArray& project, const StorageEnvironment& environment)
{
    const FileTree& files = *environment.files;
    // Starts at distantPast, so a project where nothing can be read counts as stale.
    Date latest = Date::distantPast();
    if (const std::optional<FileStat> own = files.stat(project)) takeLatest(latest, own->modified);
    for (const DirectoryEntry& entry : files.list(project).value_or(QList<DirectoryEntry>{})) {
        if (entry.name == "node_modules") continue;
        takeLatest(latest, entry.stat.modified);
        if (entry.name.startsWith('.')) continue;
        // A link or a file lists as empty.
        for (const DirectoryEntry& inner : files.list(project + '/' + entry.name).value_or(QList<DirectoryEntry>{}))
            takeLatest(latest, inner.stat.modified);
    }

    // The nearest enclosing repository, never looking at home itself or above it.
    const QByteArray& home = environment.places.home;
    // Never runs for a project outside home or when home is /. For /home/ann/Projects/web/app it
    // checks app/.git, then web/.git, then Projects/.git.
    for (QByteArray folder = project; home != "/" && isInside(folder, home) && folder != home;
         folder = parentPath(folder)) {
        const QByteArray git = folder + "/.git";
        if (!files.stat(git)) continue;
        for (const char* name : kGitActivityFiles)
            if (const std::optional<FileStat> stat = files.stat(git + '/' + name)) takeLatest(latest, stat->modified);
        // The first folder with a .git entry ends the search, even if none of the three files
        // could be read.
        break;
    }
    return latest;
}

QList<StorageItem> staleNodeModules(const std::optional<QByteArrayList>& givenRoots, Date now,
                                    const StorageEnvironment& environment, std::stop_token stop, StorageReach* reach)
{
    QByteArrayList roots;
    // Given roots skip name matching but still pass usableRoot, and unusable ones are dropped.
    if (givenRoots) {
        for (const QByteArray& root : *givenRoots)
            if (auto usable = usableRoot(root, environment)) roots.append(*usable);
    } else {
        roots = projectRootFolders(environment);
    }

    QByteArrayList candidates;
    for (const QByteArray& root : roots) {
        bool stopped = false;
        environment.files->walk(
            root,
            [&](const WalkEntry& entry) {
                if (stop.stop_requested()) {
                    stopped = true;
                    return WalkStep::stop;
                }
                // Hidden folders and non-directories are never entered, and a node_modules is
                // recorded but not entered, so node_modules nested inside it are never found.
                if (entry.stat.type != FileType::directory || entry.name.starts_with('.')) return WalkStep::skip;
                if (entry.name == "node_modules") {
                    candidates.append(QByteArray(entry.path.data(), qsizetype(entry.path.size())));
                    return WalkStep::skip;
                }
                return entry.depth >= projectWalkDepth ? WalkStep::skip : WalkStep::descend;
            },
            stop);
        // A stop during the walk discards everything found so far and returns an empty list.
        if (stopped || stop.stop_requested()) return {};
    }

    QList<StorageItem> items;
    for (const QByteArray& candidate : candidates) {
        // A stop here keeps the items already built.
        if (stop.stop_requested()) break;
        const QByteArray project = parentPath(candidate);
        const Date activity = lastActivity(project, environment);
        if (now.timeIntervalSince(activity) < stalenessSeconds) continue;
        QString title = displayPath(lastComponent(project));
        // The title is the project path below the first root that holds it: root
        // /home/ann/Projects and project /home/ann/Projects/web/app give "web/app". Otherwise the
        // title is just the project's folder name.
        for (const QByteArray& root : roots) {
            if (project.startsWith(root + '/')) {
                title = displayPath(project.sliced(root.size() + 1));
                break;
            }
        }
        if (auto item = fileItem(StorageKind::nodeModules, candidate, title, environment.places.homeRelative(project),
                                 activity, environment, stop, reach))
            items.append(std::move(*item));
    }
    return items;
}

} // namespace orvalis::StorageScan
