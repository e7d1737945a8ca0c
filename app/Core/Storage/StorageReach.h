#pragma once

#include "app/Core/Storage/StorageEnvironment.h"
#include "app/Core/Storage/StorageItem.h"

#include <QByteArrayList>

#include <optional>

namespace orvalis {

// What the clean-up can reach: the folders it trusts (links on the way to them are followed,
// none below them) and the drive its Trash lies on. The scanners of kinds that move to the
// Trash ask it before they offer a file, so they offer only what a move can take, and keep the
// first place they left out for the category's note; the clean-up asks it where a move starts.
class StorageReach {
public:
    explicit StorageReach(const StorageEnvironment& environment);

    // The resolved home, the cache and download folders, and the project roots.
    const QByteArrayList& starts() const { return starts_; }
    // The first trusted folder that holds `path` below itself.
    std::optional<QByteArray> startOf(const QByteArray& path) const;
    // Why a move of `path` (whose facts are `stat`) could not be made, as far as the disk tells
    // now; `holdsMount` comes from measuring it. Nothing when it can be moved.
    std::optional<StorageObstacle> obstacle(const QByteArray& path, const FileStat& stat, bool holdsMount) const;
    // Whether `path` may be offered; the first place that may not is remembered.
    bool admit(const QByteArray& path, const FileStat& stat, bool holdsMount);
    // The first place left out and why, as a category's note.
    std::optional<QString> note() const;

private:
    const StorageEnvironment& environment_;
    QByteArrayList starts_;
    std::optional<quint64> trashDevice_;
    std::optional<StorageLeft> firstLeft_;
};

// Why, in words ("it is on another drive than the Trash"). Localized.
QString obstacleReason(StorageObstacle why);
// A scan's note on a place it left out: "Left out ~/x: …".
QString leftOutNote(const StorageLeft& left, const StoragePlaces& places);
// What a clean-up says about the files it left: the first by name and why, and how many more.
QString leftBehindText(const QList<StorageLeft>& left, const StoragePlaces& places);

} // namespace orvalis
