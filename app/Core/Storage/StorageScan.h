#pragma once

#include "app/Core/Storage/StorageEnvironment.h"
#include "app/Core/Storage/StorageItem.h"

#include <QByteArrayList>
#include <QStringView>

#include <optional>
#include <stop_token>

namespace orvalis {

class StorageReach;

// Measures reclaimable storage, one kind at a time. Every function is synchronous, may take
// long (walks and external programs) and only reads, except that the Trash scan first removes
// .trashinfo records left without their entry (a minute old or more). A kind that
// finds nothing, or whose folders or commands fail, gives no category; there are no errors.
// Cancellation is cooperative: a requested stop makes a scanner return early with partial or
// empty findings, which the caller discards.
namespace StorageScan {

// A project whose newest activity is at least this old is stale (30 days).
inline constexpr double stalenessSeconds = 2'592'000;
// Folders below this many levels of a project root are not searched.
inline constexpr int projectWalkDepth = 5;
// A size walk looks at the stop request every this many entries.
inline constexpr int cancellationInterval = 4'000;
// Downloads smaller than this are not offered.
inline constexpr qint64 largeDownloadMinimum = 500'000'000;

// The kind's findings; nothing when it found nothing.
std::optional<StorageCategory> scan(StorageKind kind, const StorageEnvironment& environment, std::stop_token stop = {});

// ---- Shared rules

// What removing a file or a whole tree would give back.
struct TreeSize {
    // Blocks on disk of every object that would go: files, links and the folders themselves,
    // as du counts them. An object other than a folder with two or more links counts 0
    // (removing this link frees nothing).
    qint64 bytes = 0;
    // The part of `bytes` held by objects other than folders.
    qint64 contentBytes = 0;
    // A drive (or a folder bound elsewhere) is mounted inside the tree; it is not measured.
    bool holdsMount = false;
};
// Measures a file or a tree: the walk stays on the path's file system and never follows a link;
// a link at `path` itself measures 0.
TreeSize measure(const QByteArray& path, const FileTree& files, std::stop_token stop = {});
// measure(…).bytes.
qint64 size(const QByteArray& path, const FileTree& files, std::stop_token stop = {});
// An item for an existing file or folder (never a link) that holds bytes beyond its folders'
// own. With a `reach`, only one the clean-up can move to the Trash.
std::optional<StorageItem> fileItem(StorageKind kind, const QByteArray& path, QString title,
                                    std::optional<QString> detail, std::optional<Date> date,
                                    const StorageEnvironment& environment, std::stop_token stop = {},
                                    StorageReach* reach = nullptr);
// Nothing for no items and no note; else the sum, the items largest first (ties keep their
// order), `trash` and the note (a place left out, say).
std::optional<StorageCategory> category(StorageKind kind, QList<StorageItem> items,
                                        std::optional<QString> note = std::nullopt);
// The first path that is a regular file the user may execute.
std::optional<QByteArray> executable(const QByteArrayList& paths, const FileTree& files);

// ---- Xcode and simulators (their folders exist only on a Mac; elsewhere they find nothing)

std::optional<StorageCategory> derivedData(const StorageEnvironment& environment, std::stop_token stop = {});
std::optional<StorageCategory> deviceSupport(const StorageEnvironment& environment, std::stop_token stop = {});
std::optional<StorageCategory> archives(const StorageEnvironment& environment, std::stop_token stop = {});
std::optional<StorageCategory> simulatorCaches(const StorageEnvironment& environment, std::stop_token stop = {});
// xcrun runs only when the Devices folder exists.
std::optional<StorageCategory> unavailableSimulators(const QByteArray& devicesFolder,
                                                     const StorageEnvironment& environment, std::stop_token stop = {});
// The derived-data title: the name without its last "-" piece.
QString derivedDataTitle(const QByteArray& name);

// ---- Projects

// The folders searched for projects: home's entries named like a project root (in table order).
// A root that is a link counts only when its target is the user's own (inside home or owned
// by the user); it is then searched at its target.
QByteArrayList projectRootFolders(const StorageEnvironment& environment);
// The node_modules folders of projects untouched for 30 days, in discovery order; no roots
// means the standard roots. With a `reach`, only those the clean-up can move.
QList<StorageItem> staleNodeModules(const std::optional<QByteArrayList>& roots, Date now,
                                    const StorageEnvironment& environment, std::stop_token stop = {},
                                    StorageReach* reach = nullptr);
// The newest modification date of a project: the folder, its entries, one level further, and
// the git state of the nearest enclosing repository inside home.
Date lastActivity(const QByteArray& project, const StorageEnvironment& environment);

// ---- Package managers and Docker

std::optional<StorageCategory> homebrew(const StorageEnvironment& environment, std::stop_token stop = {});
// The kind's cache folders (absolute); none for other kinds.
QByteArrayList cachePaths(StorageKind kind, const StoragePlaces& places);
std::optional<StorageCategory> packageCache(StorageKind kind, const StorageEnvironment& environment,
                                            std::stop_token stop = {});
// Whether a folder brew names as its cache may be measured: absolute, existing, and not /, home
// or a folder above home.
bool isUsableHomebrewCache(const QByteArray& path, const StorageEnvironment& environment);
std::optional<StorageCategory> docker(const StorageEnvironment& environment, std::stop_token stop = {});
// A size as docker prints it ("1.2GB (50%)") in bytes: ASCII digits and points, decimal units,
// rounded halves away from zero, clamped to 0…2^63−1.
qint64 dockerBytes(QStringView text);

// ---- The user's own folders

std::optional<StorageCategory> appCaches(const StorageEnvironment& environment, std::stop_token stop = {});
std::optional<StorageCategory> trash(const StorageEnvironment& environment, std::stop_token stop = {});
// Files of at least `minimum` bytes below `folder` added at least 30 days before `now`, in walk
// order; hidden entries are skipped; empty when stopped. With a `reach`, only those the
// clean-up can move.
QList<StorageItem> largeOldDownloads(const QByteArray& folder, qint64 minimum, Date now,
                                     const StorageEnvironment& environment, std::stop_token stop = {},
                                     StorageReach* reach = nullptr);

// ---- Clean-up

// Deletion records older than this whose Trash entry is missing are tidied away (seconds).
inline constexpr double orphanRecordAge = 60;

// Carries out one action on the chosen items: runs the command (the items are not looked at),
// moves every path of the items to the Trash, or deletes the Trash entries among them. Failures
// leave things where they are. Returns the bytes moved or removed and the files left with the
// reason; a command reports nothing (only measuring again tells what it freed). A stop request
// ends it between two paths. Orphaned deletion records are tidied first.
StorageCleanReport perform(const StorageAction& action, const QList<StorageItem>& items,
                           const StorageEnvironment& environment, std::stop_token stop = {});
// Deletes for good those paths that are single entries directly inside `folder`, which must be
// the Trash's own folder; anything else is left alone. Returns the bytes that left the disk.
qint64 removeItems(const QList<StorageFile>& files, const QByteArray& folder, const StorageEnvironment& environment,
                   std::stop_token stop = {});
// Whether a path may be moved to the Trash: absolute and clean, and not /, home, the Trash or
// anything inside the Trash.
bool isMovable(const QByteArray& path, const StoragePlaces& places);
// The path with "." and ".." resolved and repeated or trailing slashes removed, without
// looking at the disk.
QByteArray cleanPath(const QByteArray& path);

} // namespace StorageScan
} // namespace orvalis
