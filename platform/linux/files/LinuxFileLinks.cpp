/*
 * Does the Linux file-system work behind FileLinks: it checks that a path is a runnable regular
 * file, classifies what sits at a link path, creates folder chains, and creates or removes
 * symbolic links. Paths reach the system calls in the local 8-bit encoding. The methods that
 * change the file system return the text of the current errno on failure and nothing on success.
 */
#include "platform/linux/files/LinuxFileLinks.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis {
namespace {

QString lastError()
{
    // Reads errno when called, so it must run straight after the failing call, before anything
    // else can overwrite errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<QString> failureUnless(bool succeeded)
{
    if (succeeded) return std::nullopt;
    return lastError();
}

} // namespace

bool LinuxFileLinks::isExecutableFile(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    struct stat info {};
    // stat follows links, so a link to an executable regular file counts; a folder is refused here
    // because access() with X_OK would also accept its search permission.
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::access(native.constData(), X_OK) == 0;
}

FileLinks::Occupant LinuxFileLinks::occupant(const QString& path)
{
    struct stat info {};
    // lstat does not follow links, so a link reports as a link even when its target is missing.
    if (::lstat(path.toLocal8Bit().constData(), &info) != 0) {
        // Only a missing entry is free; anything we cannot inspect is treated as in the way.
        return errno == ENOENT ? Occupant::nothing : Occupant::other;
    }
    return S_ISLNK(info.st_mode) ? Occupant::link : Occupant::other;
}

std::optional<QString> LinuxFileLinks::makeFolders(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    if (native.isEmpty()) return failureUnless(false);
    // Walk the components, creating each one that is missing.
    for (qsizetype end = 1; end <= native.size(); ++end) {
        // Stops at each '/' and at the end: "/a/b" yields the prefixes "/a" and "/a/b". Starting
        // at 1 keeps a leading slash from giving an empty prefix.
        if (end < native.size() && native[end] != '/') continue;
        const QByteArray prefix = native.left(end);
        // EEXIST also comes back when the existing entry is a plain file; the stat below catches
        // that for the whole path.
        if (::mkdir(prefix.constData(), 0755) == 0 || errno == EEXIST) continue;
        return lastError();
    }
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) return lastError();
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return lastError();
    }
    return std::nullopt;
}

std::optional<QString> LinuxFileLinks::removeLink(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) return lastError();
    if (!S_ISLNK(info.st_mode)) {
        // Anything that is not a link is left in place and reported with the "file exists" text.
        errno = EEXIST;
        return lastError();
    }
    return failureUnless(::unlink(native.constData()) == 0);
}

std::optional<QString> LinuxFileLinks::makeLink(const QString& path, const QString& target)
{
    return failureUnless(::symlink(target.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0);
}

} // namespace orvalis
