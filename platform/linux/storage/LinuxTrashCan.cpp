#include "platform/linux/storage/LinuxTrashCan.h"

#include <QDateTime>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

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

// Opens an absolute folder one component at a time without following any link on the way,
// making missing folders (mode 0700) when asked to.
Descriptor openWithoutLinks(const QByteArray& path, bool createMissing = false)
{
    if (!path.startsWith('/') || path.contains('\0')) return Descriptor();
    Descriptor folder(::open("/", kFolderFlags));
    for (const QByteArray& component : path.split('/')) {
        if (component.isEmpty() || component == ".") continue;
        if (component == ".." || !folder.valid()) return Descriptor();
        if (createMissing) ::mkdirat(folder.get(), component.constData(), 0700);
        folder = Descriptor(::openat(folder.get(), component.constData(), kFolderFlags));
    }
    return folder;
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

// A folder of the Trash: made when missing, and only used when it is a real folder of the user.
Descriptor ownFolderAt(int parent, const char* name, unsigned userId)
{
    ::mkdirat(parent, name, 0700);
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

std::optional<TrashFolders> openTrash(const QByteArray& root, unsigned userId)
{
    const qsizetype slash = root.lastIndexOf('/');
    if (slash < 0) return std::nullopt;
    // The data folder may not exist yet in a fresh home.
    const Descriptor parent = openWithoutLinks(slash == 0 ? QByteArrayLiteral("/") : root.first(slash), true);
    if (!parent.valid()) return std::nullopt;
    const Descriptor trash = ownFolderAt(parent.get(), root.sliced(slash + 1).constData(), userId);
    if (!trash.valid()) return std::nullopt;
    TrashFolders folders{ownFolderAt(trash.get(), "files", userId), ownFolderAt(trash.get(), "info", userId), 0};
    struct stat info {};
    if (!folders.files.valid() || !folders.info.valid() || ::fstat(folders.files.get(), &info) != 0) return std::nullopt;
    folders.device = info.st_dev;
    return folders;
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

bool removeTree(int parent, const char* name, dev_t device, unsigned userId, int depth)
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
        if (S_ISDIR(childInfo.st_mode)) removeTree(folder.get(), child, device, userId, depth + 1);
        else ::unlinkat(folder.get(), child, 0);
    }
    ::closedir(stream);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

} // namespace

LinuxTrashCan::LinuxTrashCan(QByteArray trashRoot, unsigned userId) : root_(std::move(trashRoot)), userId_(userId)
{
    while (root_.size() > 1 && root_.endsWith('/')) root_.chop(1);
}

QByteArray LinuxTrashCan::trashInfo(const QByteArray& path, const QByteArray& deletionDate)
{
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" + deletionDate + '\n';
}

bool LinuxTrashCan::moveToTrash(const QByteArray& path, const FileIdentity& expected)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || !path.startsWith('/')) return false;
    const QByteArray name = path.sliced(slash + 1);
    if (!isSingleComponent(name)) return false;
    const Descriptor parent = openWithoutLinks(slash == 0 ? QByteArrayLiteral("/") : path.first(slash));
    if (!parent.valid()) return false;
    struct stat info {};
    if (::fstatat(parent.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !matches(info, expected))
        return false;
    std::optional<TrashFolders> trash = openTrash(root_, userId_);
    // A rename cannot cross file systems, and a copy is not a move.
    if (!trash || info.st_dev != trash->device) return false;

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
            return false;
        }
        if (!writeAll(infoFile.get(), record)) {
            ::unlinkat(trash->info.get(), infoName.constData(), 0);
            return false;
        }
        if (renameWithoutReplacing(parent.get(), name.constData(), trash->files.get(), entry.constData()) == 0) return true;
        const int failure = errno;
        ::unlinkat(trash->info.get(), infoName.constData(), 0);
        // A file left in files/ without its record still owns its name.
        if (failure != EEXIST) return false;
    }
    return false;
}

bool LinuxTrashCan::removeEntry(const QByteArray& name, const FileIdentity& expected)
{
    if (!isSingleComponent(name)) return false;
    std::optional<TrashFolders> trash = openTrash(root_, userId_);
    if (!trash) return false;
    struct stat info {};
    if (::fstatat(trash->files.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !matches(info, expected))
        return false;
    const bool removed = S_ISDIR(info.st_mode)
                             ? removeTree(trash->files.get(), name.constData(), trash->device, userId_, 0)
                             : ::unlinkat(trash->files.get(), name.constData(), 0) == 0;
    if (removed) ::unlinkat(trash->info.get(), (name + ".trashinfo").constData(), 0);
    return removed;
}

} // namespace orvalis
