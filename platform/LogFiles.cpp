/*
 * Finds log files by walking folders through open directory descriptors. visit opens the root,
 * where a link is allowed, and trims its trailing slashes. walk reads each folder, opens
 * subfolders relative to their parent without following links, and passes each matching regular
 * file to the callback as soon as it is found. list gathers those reports into a list. Reader
 * gives positional reads on one opened file.
 */
#include "platform/LogFiles.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvalis::LogFiles {

namespace {

// With O_NOFOLLOW, openat fails on a subfolder that became a link after fstatat, so walk never
// enters it.
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool hasExtension(const char* name, const QByteArray& suffix)
{
    // The name must be strictly longer than the suffix, so a name of just ".log" with suffix
    // ".log" does not count.
    const size_t length = std::strlen(name);
    return length > size_t(suffix.size())
           && std::memcmp(name + length - size_t(suffix.size()), suffix.constData(), size_t(suffix.size())) == 0;
}

// Walks one folder; takes ownership of `fd`.
void walk(int fd, const QByteArray& path, const QByteArray& suffix, const std::function<void(const Entry&)>& found)
{
    DIR* directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const char* name = entry->d_name;
        // Skipping "." and ".." keeps the walk from looping.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const unsigned char type = entry->d_type;
        if (type == DT_LNK) continue;
        // DT_UNKNOWN comes from file systems that leave d_type unset; such an entry stays a
        // candidate both ways and fstatat decides.
        const bool maybeFile = (type == DT_REG || type == DT_UNKNOWN) && hasExtension(name, suffix);
        const bool maybeFolder = type == DT_DIR || type == DT_UNKNOWN;
        if (!maybeFile && !maybeFolder) continue;
        struct stat status {};
        if (::fstatat(::dirfd(directory), name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const QByteArray child = path + '/' + name;
        if (S_ISREG(status.st_mode) && hasExtension(name, suffix)) {
            // Whole seconds plus nanoseconds as a fraction: 10 s and 250000000 ns give 10.25.
            const double modified = double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9;
            found(Entry{QFile::decodeName(child), int64_t(status.st_size), Date::fromSecondsSince1970(modified)});
        } else if (S_ISDIR(status.st_mode)) {
            const int childFd = ::openat(::dirfd(directory), name, directoryFlags);
            // The nested walk takes ownership of childFd and closes it; one descriptor stays open
            // per level of depth.
            if (childFd >= 0) walk(childFd, child, suffix, found);
        }
    }
    ::closedir(directory);
}

} // namespace

void visit(const QString& root, const QString& extension, const std::function<void(const Entry&)>& found)
{
    // The root itself may be a link (a dotfile folder kept elsewhere); nothing below it is followed.
    const QByteArray encoded = QFile::encodeName(root);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    QByteArray path = encoded;
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    walk(fd, path, '.' + extension.toUtf8(), found);
}

QList<Entry> list(const QString& root, const QString& extension)
{
    QList<Entry> entries;
    visit(root, extension, [&](const Entry& entry) { entries.append(entry); });
    return entries;
}

Reader::Reader(const QString& path)
{
    // O_NONBLOCK stops open from hanging on a FIFO; fstat then rejects anything that is not a
    // regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

Reader::~Reader()
{
    if (fd_ >= 0) ::close(fd_);
}

int64_t Reader::read(char* buffer, int64_t size, int64_t offset) const
{
    if (fd_ < 0 || size < 0 || offset < 0) return -1;
    for (;;) {
        const ssize_t count = ::pread(fd_, buffer, size_t(size), off_t(offset));
        // Retries only after a signal interruption. pread uses no shared file position, which is
        // why read can be const.
        if (count >= 0 || errno != EINTR) return int64_t(count);
    }
}

double threadCpuSeconds()
{
    timespec time {};
    // Gives 0 when the clock cannot be read.
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time) != 0) return 0;
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

} // namespace orvalis::LogFiles
