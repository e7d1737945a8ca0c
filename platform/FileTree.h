#pragma once

#include "platform/runtime/Date.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>

namespace orvalis {

// What a file-system object is, read without following a symbolic link.
enum class FileType : std::uint8_t { regular, directory, symlink, other };

// Which object a path named when it was looked at: a later action compares this before it
// touches the path again, so a file swapped for a link or another file in between is left alone.
struct FileIdentity {
    FileType type = FileType::other;
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The facts of one object, as lstat reports them.
struct FileStat {
    FileType type = FileType::other;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 linkCount = 0;
    // Space allocated on disk (512-byte blocks), not the logical length.
    qint64 allocatedBytes = 0;
    unsigned owner = 0;
    unsigned mode = 0;
    std::optional<Date> modified;
    // The file's birth time where the file system records it.
    std::optional<Date> born;
    // The object is the root of a mount (a drive, or a folder bound elsewhere).
    bool mountRoot = false;

    FileIdentity identity() const { return {type, device, inode}; }
};

struct DirectoryEntry {
    QByteArray name;
    FileStat stat;
};

// One entry met by FileTree::walk. `path` and `name` are only valid during the call.
struct WalkEntry {
    std::string_view path;
    std::string_view name;
    // 1 for an entry directly inside the root.
    int depth = 0;
    const FileStat& stat;
};

enum class WalkStep { descend, skip, stop };

// The file system as the storage scanners see it. Paths are the native byte strings; a name
// need not be valid UTF-8. Nothing here follows a symbolic link unless it says so, and nothing
// modifies the disk. Every call is safe from any thread.
class FileTree {
public:
    using Visitor = std::function<WalkStep(const WalkEntry&)>;

    virtual ~FileTree() = default;

    // The object at `path` itself (a link is reported as a link); absent when missing.
    virtual std::optional<FileStat> stat(const QByteArray& path) const = 0;
    // The entries of a folder in the order the file system returns them, hidden ones included,
    // without "." and ".."; absent when `path` is not a folder that can be read (a link to a
    // folder is not one). An entry whose facts cannot be read is left out.
    virtual std::optional<QList<DirectoryEntry>> list(const QByteArray& path) const = 0;
    // Visits every entry below `root` depth-first in listing order. A folder is entered only
    // when the visitor answers `descend`, it is a real folder (never a link) and it lies on the
    // root's file system; unreadable entries and folders are passed over. Returns when the
    // visitor answers `stop`, when `stop` is requested, or at the end.
    virtual void walk(const QByteArray& root, const Visitor& visitor, std::stop_token stop) const = 0;
    // The canonical path with every link resolved; absent when it does not exist.
    virtual std::optional<QByteArray> resolve(const QByteArray& path) const = 0;
    // A regular file (links followed) that the current user may execute.
    virtual bool isExecutableFile(const QByteArray& path) const = 0;
};

} // namespace orvalis
