#include "platform/linux/storage/LinuxTrashCan.h"

#include "platform/linux/kernelfiles/SysFiles.h"
#include "platform/linux/machine/LinuxStorageReader.h"

#include <QFile>
#include <QDateTime>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <variant>

namespace orvalis {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders nested deeper than this inside a Trash entry are left in place.
constexpr int kMaximumRemoveDepth = 256;
// Names within the 255-byte limit once ".trashinfo" and a number are added.
constexpr qsizetype kMaximumBaseName = 200;
constexpr int kMaximumNameAttempts = 10'000;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

bool isSingleComponent(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// Opens a trusted absolute folder as it is, links on its way included, making missing folders
// (mode 0700) when asked to.
Descriptor openTrusted(const QByteArray& path, bool createMissing)
{
    if (!path.startsWith('/') || path.contains('\0')) return Descriptor();
    if (createMissing) {
        for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
            ::mkdir(path.first(slash).constData(), 0700);
        ::mkdir(path.constData(), 0700);
    }
    return Descriptor(::open(path.constData(), kFolderFlags & ~O_NOFOLLOW));
}

FileType typeOf(mode_t mode)
{
    if (S_ISREG(mode)) return FileType::regular;
    if (S_ISDIR(mode)) return FileType::directory;
    if (S_ISLNK(mode)) return FileType::symlink;
    return FileType::other;
}

bool matches(const struct stat& info, const FileIdentity& expected)
{
    return typeOf(info.st_mode) == expected.type && quint64(info.st_dev) == expected.device
           && quint64(info.st_ino) == expected.inode;
}

// A folder of the Trash, made when missing if asked, and only used when it is a real folder of
// the user.
Descriptor ownFolderAt(int parent, const char* name, unsigned userId, bool create)
{
    if (create) ::mkdirat(parent, name, 0700);
    Descriptor folder(::openat(parent, name, kFolderFlags));
    struct stat info {};
    if (!folder.valid() || ::fstat(folder.get(), &info) != 0 || info.st_uid != userId) return Descriptor();
    return folder;
}

struct TrashFolders {
    Descriptor files;
    Descriptor info;
    dev_t device = 0;
};

std::optional<TrashFolders> openTrash(const QByteArray& root, unsigned userId, bool create)
{
    const qsizetype slash = root.lastIndexOf('/');
    if (slash < 0) return std::nullopt;
    // The data folder may not exist yet in a fresh home.
    const Descriptor parent = openTrusted(slash == 0 ? QByteArrayLiteral("/") : root.first(slash), create);
    if (!parent.valid()) return std::nullopt;
    const Descriptor trash = ownFolderAt(parent.get(), root.sliced(slash + 1).constData(), userId, create);
    if (!trash.valid()) return std::nullopt;
    TrashFolders folders{ownFolderAt(trash.get(), "files", userId, create), ownFolderAt(trash.get(), "info", userId, create), 0};
    struct stat info {};
    if (!folders.files.valid() || !folders.info.valid() || ::fstat(folders.files.get(), &info) != 0) return std::nullopt;
    folders.device = info.st_dev;
    return folders;
}

// The parent folder of `path` reached from `start`: `start` is opened as it is, every folder
// below it without following a link.
std::variant<Descriptor, TrashRefusal> openParentBelow(const QByteArray& start, const QByteArray& path)
{
    const QByteArray prefix = start.endsWith('/') ? start : start + '/';
    if (!start.startsWith('/') || !path.startsWith(prefix) || path.contains('\0')) return TrashRefusal::failed;
    QByteArrayList components = path.sliced(prefix.size()).split('/');
    components.removeLast();
    Descriptor folder = openTrusted(start, false);
    if (!folder.valid()) return TrashRefusal::changed;
    for (const QByteArray& component : components) {
        if (!isSingleComponent(component)) return TrashRefusal::failed;
        Descriptor next(::openat(folder.get(), component.constData(), kFolderFlags));
        if (!next.valid()) {
            struct stat info {};
            const bool link = ::fstatat(folder.get(), component.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                              && S_ISLNK(info.st_mode);
            return link ? TrashRefusal::linked : TrashRefusal::changed;
        }
        folder = std::move(next);
    }
    return folder;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += count;
    }
    return true;
}

// Moves without replacing anything at the target, also where the file system lacks the flag.
int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    struct stat existing {};
    if (::fstatat(toFolder, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromFolder, from, toFolder, to);
}

qint64 allocatedBytes(const struct stat& info)
{
    return info.st_blocks > 0 ? qint64(info.st_blocks) * 512 : 0;
}

// Unlinks one non-folder entry; adds its blocks to `freed` when this was its last link.
bool unlinkCounted(int folder, const char* name, const struct stat& info, qint64& freed)
{
    if (::unlinkat(folder, name, 0) != 0) return false;
    if (info.st_nlink <= 1) freed += allocatedBytes(info);
    return true;
}

bool removeTree(int parent, const char* name, dev_t device, unsigned userId, int depth, qint64& freed)
{
    if (depth > kMaximumRemoveDepth) return false;
    Descriptor folder(::openat(parent, name, kFolderFlags));
    struct stat info {};
    if (!folder.valid() || ::fstat(folder.get(), &info) != 0 || info.st_dev != device) return false;
    // Read-only folders (module caches make them) could not lose their entries otherwise.
    if (info.st_uid == userId && (info.st_mode & 0700) != 0700) ::fchmod(folder.get(), (info.st_mode & 07777) | 0700);
    DIR* stream = ::fdopendir(::dup(folder.get()));
    if (!stream) return false;
    while (const dirent* entry = ::readdir(stream)) {
        const char* child = entry->d_name;
        if (child[0] == '.' && (child[1] == '\0' || (child[1] == '.' && child[2] == '\0'))) continue;
        struct stat childInfo {};
        if (::fstatat(folder.get(), child, &childInfo, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(childInfo.st_mode)) removeTree(folder.get(), child, device, userId, depth + 1, freed);
        else unlinkCounted(folder.get(), child, childInfo, freed);
    }
    ::closedir(stream);
    // A folder's own blocks go with it; emptying it does not give them back on every file system.
    ::fstat(folder.get(), &info);
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0) return false;
    freed += allocatedBytes(info);
    return true;
}

} // namespace

LinuxTrashCan::LinuxTrashCan(QByteArray trashRoot, unsigned userId, QByteArray mountTable)
    : root_(std::move(trashRoot)), userId_(userId), mountTable_(std::move(mountTable))
{
    while (root_.size() > 1 && root_.endsWith('/')) root_.chop(1);
}

QByteArray LinuxTrashCan::trashInfo(const QByteArray& path, const QByteArray& deletionDate)
{
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" + deletionDate + '\n';
}

QByteArrayList LinuxTrashCan::mountPoints(const QByteArray& mountInfo)
{
    QByteArrayList points;
    SysFiles::forEachLine(mountInfo, [&](QByteArrayView line) {
        // "id parent major:minor root mount-point options …": the fifth field.
        const QByteArrayList fields = line.toByteArray().split(' ');
        if (fields.size() > 4 && fields[4].startsWith('/')) points.append(LinuxStorageReader::unescapeMountField(fields[4]));
    });
    return points;
}

bool LinuxTrashCan::holdsMount(int parent, const QByteArray& name) const
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", parent);
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlink(link, target, PATH_MAX);
    if (length <= 0) return false;
    const QByteArray folder(target, length);
    const QByteArray object = (folder == "/" ? QByteArray() : folder) + '/' + name;
    const std::optional<QByteArray> table = SysFiles::read(QFile::decodeName(mountTable_));
    if (!table) return false;
    for (const QByteArray& point : mountPoints(*table))
        if (point == object || point.startsWith(object + '/')) return true;
    return false;
}

TrashMove LinuxTrashCan::moveToTrash(const QByteArray& start, const QByteArray& path, const FileIdentity& expected)
{
    const QByteArray name = path.sliced(path.lastIndexOf('/') + 1);
    if (!isSingleComponent(name)) return {std::nullopt, TrashRefusal::failed};
    auto opened = openParentBelow(start, path);
    if (const TrashRefusal* refusal = std::get_if<TrashRefusal>(&opened)) return {std::nullopt, *refusal};
    const Descriptor& parent = std::get<Descriptor>(opened);
    struct stat info {};
    if (::fstatat(parent.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !matches(info, expected))
        return {std::nullopt, TrashRefusal::changed};
    std::optional<TrashFolders> trash = openTrash(root_, userId_, true);
    if (!trash) return {std::nullopt, TrashRefusal::failed};
    // A rename cannot cross file systems, and a copy is not a move.
    if (info.st_dev != trash->device) return {std::nullopt, TrashRefusal::otherDrive};
    // A rename would carry a mounted drive along into the Trash.
    if (S_ISDIR(info.st_mode) && holdsMount(parent.get(), name)) return {std::nullopt, TrashRefusal::holdsMount};
    struct stat parentInfo {};
    const bool knowsParent = ::fstat(parent.get(), &parentInfo) == 0;

    const QByteArray base = name.first(std::min(name.size(), kMaximumBaseName));
    const QByteArray record =
        trashInfo(path, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1());
    for (int attempt = 1; attempt <= kMaximumNameAttempts; ++attempt) {
        const QByteArray entry = attempt == 1 ? base : base + '.' + QByteArray::number(attempt);
        const QByteArray infoName = entry + ".trashinfo";
        // The record claims the name first; O_EXCL makes two movers pick different names.
        const Descriptor infoFile(
            ::openat(trash->info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile.valid()) {
            if (errno == EEXIST) continue;
            return {std::nullopt, TrashRefusal::failed};
        }
        if (!writeAll(infoFile.get(), record)) {
            ::unlinkat(trash->info.get(), infoName.constData(), 0);
            return {std::nullopt, TrashRefusal::failed};
        }
        if (renameWithoutReplacing(parent.get(), name.constData(), trash->files.get(), entry.constData()) == 0) {
            // The folder the object left would otherwise look freshly changed, and a project
            // whose dependencies were just cleared would count as active again.
            if (knowsParent) {
                const timespec times[2] = {{0, UTIME_OMIT}, parentInfo.st_mtim};
                ::futimens(parent.get(), times);
            }
            return {entry, TrashRefusal::failed};  // the refusal means nothing once moved
        }
        const int failure = errno;
        ::unlinkat(trash->info.get(), infoName.constData(), 0);
        // A file left in files/ without its record still owns its name.
        if (failure == EXDEV) return {std::nullopt, TrashRefusal::otherDrive};
        if (failure == ENOENT) return {std::nullopt, TrashRefusal::changed};
        if (failure != EEXIST) return {std::nullopt, TrashRefusal::failed};
    }
    return {std::nullopt, TrashRefusal::failed};
}

qint64 LinuxTrashCan::removeEntry(const QByteArray& name, const FileIdentity& expected)
{
    if (!isSingleComponent(name)) return 0;
    std::optional<TrashFolders> trash = openTrash(root_, userId_, false);
    if (!trash) return 0;
    struct stat info {};
    if (::fstatat(trash->files.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !matches(info, expected))
        return 0;
    qint64 freed = 0;
    const bool removed = S_ISDIR(info.st_mode)
                             ? removeTree(trash->files.get(), name.constData(), trash->device, userId_, 0, freed)
                             : unlinkCounted(trash->files.get(), name.constData(), info, freed);
    if (removed) ::unlinkat(trash->info.get(), (name + ".trashinfo").constData(), 0);
    return freed;
}

int LinuxTrashCan::removeOrphanRecords(double minimumAge)
{
    std::optional<TrashFolders> trash = openTrash(root_, userId_, false);
    if (!trash) return 0;
    DIR* stream = ::fdopendir(::dup(trash->info.get()));
    if (!stream) return 0;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    static constexpr QByteArrayView kSuffix = ".trashinfo";
    int removed = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(kSuffix) || name.size() == kSuffix.size()) continue;
        struct stat record {};
        if (::fstatat(trash->info.get(), name.constData(), &record, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A record younger than this may belong to a move still under way.
        if (double(now.tv_sec - record.st_mtim.tv_sec) < minimumAge) continue;
        struct stat object {};
        const QByteArray entryName = name.first(name.size() - kSuffix.size());
        if (::fstatat(trash->files.get(), entryName.constData(), &object, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            continue;
        if (::unlinkat(trash->info.get(), name.constData(), 0) == 0) ++removed;
    }
    ::closedir(stream);
    return removed;
}

} // namespace orvalis
