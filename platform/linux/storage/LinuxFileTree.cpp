/*
 * Implements the Linux file tree with statx and descriptor-relative opens, never following a link
 * at an entry. stat, list and walk describe entries through statAt, and list and walk open folders
 * with O_NOFOLLOW. walk runs a recursive Walker that grows one shared path buffer, hands each
 * entry to the visitor, and enters a folder only on request, on the root's device and within
 * maximumWalkDepth. resolve and isExecutableFile do follow links, and every public call rejects an
 * empty path or one holding a NUL byte.
 */
#include "platform/linux/storage/LinuxFileTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvalis {
namespace {

// Fields the file system cannot supply come back cleared in stx_mask, so each optional field is
// checked before use.
constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_INO | STATX_BLOCKS
                               | STATX_MTIME | STATX_BTIME;
// AT_SYMLINK_NOFOLLOW describes a link itself rather than its target, and AT_NO_AUTOMOUNT keeps a
// lookup from triggering a mount.
constexpr int kStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;

FileType typeOf(unsigned mode)
{
    // Sockets, pipes and device nodes all map to other.
    switch (mode & S_IFMT) {
    case S_IFREG: return FileType::regular;
    case S_IFDIR: return FileType::directory;
    case S_IFLNK: return FileType::symlink;
    default: return FileType::other;
    }
}

Date dateOf(const struct statx_timestamp& time)
{
    // tv_sec 10 with tv_nsec 500000000 gives 10.5 seconds.
    return Date::fromSecondsSince1970(double(time.tv_sec) + double(time.tv_nsec) / 1e9);
}

std::optional<FileStat> statAt(int directory, const char* name, int flags = kStatFlags)
{
    struct statx info {};
    if (::statx(directory, name, flags, kStatMask, &info) != 0) return std::nullopt;
    // Without the type bit the entry cannot be classified, so it is treated as unreadable.
    if (!(info.stx_mask & STATX_TYPE)) return std::nullopt;
    FileStat stat;
    stat.type = typeOf(info.stx_mode);
    stat.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    stat.inode = info.stx_ino;
    stat.linkCount = info.stx_nlink;
    // st_blocks counts 512-byte units whatever the file system's block size.
    stat.allocatedBytes = (info.stx_mask & STATX_BLOCKS) && info.stx_blocks <= quint64(LLONG_MAX / 512)
                              ? qint64(info.stx_blocks) * 512
                              : 0;
    stat.owner = info.stx_uid;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    stat.mode = info.stx_mode & 07777;
    if (info.stx_mask & STATX_MTIME) stat.modified = dateOf(info.stx_mtime);
    if (info.stx_mask & STATX_BTIME) stat.born = dateOf(info.stx_btime);
    // True only when the kernel both supports the attribute and sets it.
    stat.mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return stat;
}

int openFolderAt(int directory, const char* name)
{
    // Returns -1 when the name is a link or not a folder.
    return ::openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isDotOrDotDot(const char* name)
{
    // Only "." and ".." match; ".hidden" and "..x" are real entries.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// One walk: the path buffer grows and shrinks with the depth, one descriptor per open level.
class Walker {
public:
    Walker(const FileTree::Visitor& visitor, std::stop_token stop, quint64 device)
        : visitor_(visitor), stop_(std::move(stop)), device_(device)
    {
    }

    // Takes ownership of `folder`. Returns false when the walk is to end.
    bool walkFolder(int folder, std::string& path, int depth)
    {
        // On success the stream owns the descriptor and closedir closes it; on failure it is
        // closed here and the walk goes on with the siblings.
        DIR* stream = ::fdopendir(folder);
        if (!stream) {
            ::close(folder);
            return true;
        }
        bool keepGoing = true;
        while (keepGoing) {
            errno = 0;
            const dirent* entry = ::readdir(stream);
            if (!entry) break;
            if (isDotOrDotDot(entry->d_name)) continue;
            // Checked once per entry; a stop returns false through every open level.
            if (stop_.stop_requested()) {
                keepGoing = false;
                break;
            }
            const std::optional<FileStat> stat = statAt(::dirfd(stream), entry->d_name);
            // Entries that vanished or cannot be examined are skipped without a visit.
            if (!stat) continue;
            const size_t parentLength = path.size();
            path += '/';
            const size_t nameStart = path.size();
            path += entry->d_name;
            // The name view points into the shared buffer and holds only during the visitor call,
            // since the buffer is cut back afterwards.
            const WalkEntry visited{path, std::string_view(path).substr(nameStart), depth, *stat};
            const WalkStep step = visitor_(visited);
            if (step == WalkStep::stop) {
                keepGoing = false;
            } else if (step == WalkStep::descend && stat->type == FileType::directory && stat->device == device_
                       && depth < LinuxFileTree::maximumWalkDepth) {
                const int child = openFolderAt(::dirfd(stream), entry->d_name);
                // The recursive call owns and closes the child descriptor; a folder that fails to
                // open is skipped.
                if (child >= 0) keepGoing = walkFolder(child, path, depth + 1);
            }
            // Restores the parent's path for the next sibling: "/a" becomes "/a/b", then "/a"
            // again.
            path.resize(parentLength);
        }
        ::closedir(stream);
        return keepGoing;
    }

private:
    const FileTree::Visitor& visitor_;
    std::stop_token stop_;
    quint64 device_;
};

} // namespace

std::optional<FileStat> LinuxFileTree::stat(const QByteArray& path) const
{
    // A NUL byte would cut the C string short and name a different file.
    if (path.isEmpty() || path.contains('\0')) return std::nullopt;
    return statAt(AT_FDCWD, path.constData());
}

std::optional<QList<DirectoryEntry>> LinuxFileTree::list(const QByteArray& path) const
{
    if (path.isEmpty() || path.contains('\0')) return std::nullopt;
    // A link given as the folder itself fails here, so list returns nullopt for it.
    const int folder = openFolderAt(AT_FDCWD, path.constData());
    if (folder < 0) return std::nullopt;
    DIR* stream = ::fdopendir(folder);
    if (!stream) {
        ::close(folder);
        return std::nullopt;
    }
    QList<DirectoryEntry> entries;
    while (const dirent* entry = ::readdir(stream)) {
        if (isDotOrDotDot(entry->d_name)) continue;
        // Entries whose stat fails are left out of the list.
        if (std::optional<FileStat> stat = statAt(::dirfd(stream), entry->d_name))
            entries.append({QByteArray(entry->d_name), *stat});
    }
    ::closedir(stream);
    return entries;
}

void LinuxFileTree::walk(const QByteArray& root, const Visitor& visitor, std::stop_token stop) const
{
    if (root.isEmpty() || root.contains('\0')) return;
    const int folder = openFolderAt(AT_FDCWD, root.constData());
    if (folder < 0) return;
    // AT_EMPTY_PATH examines the descriptor just opened, so the device bound comes from the folder
    // actually walked.
    const std::optional<FileStat> rootStat = statAt(folder, "", kStatFlags | AT_EMPTY_PATH);
    if (!rootStat) {
        ::close(folder);
        return;
    }
    std::string path(root.constData(), size_t(root.size()));
    // Entries append "/name", so the root keeps no trailing slash ("/" becomes empty).
    while (!path.empty() && path.back() == '/') path.pop_back();
    // The stop flag's result is not needed here; the walker takes ownership of the root
    // descriptor.
    Walker(visitor, std::move(stop), rootStat->device).walkFolder(folder, path, 1);
}

std::optional<QByteArray> LinuxFileTree::resolve(const QByteArray& path) const
{
    if (path.isEmpty() || path.contains('\0')) return std::nullopt;
    // Follows links; a missing component returns nullopt, and the buffer realpath allocates is
    // freed after copying.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved) return std::nullopt;
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

bool LinuxFileTree::isExecutableFile(const QByteArray& path) const
{
    if (path.isEmpty() || path.contains('\0')) return false;
    // These flags drop AT_SYMLINK_NOFOLLOW, so a link is judged by its target. A mode bit is
    // required as well as faccessat, which checks the effective ids.
    const std::optional<FileStat> target = statAt(AT_FDCWD, path.constData(), AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT);
    return target && target->type == FileType::regular && (target->mode & 0111)
           && ::faccessat(AT_FDCWD, path.constData(), X_OK, AT_EACCESS) == 0;
}

} // namespace orvalis
