/*
 * Picks and vets the folder for the instance socket and lock. choose tries the candidates in
 * order. $XDG_RUNTIME_DIR is only checked. The per-uid temporary folder and the cache folder are
 * created when missing. Every candidate goes through checkPrivate, which opens the path without
 * following links and judges owner and mode on the opened descriptor. A refused candidate is
 * printed to stderr through say, and the next one is tried.
 */
#include "app/App/Shell/SingleInstanceFolder.h"

#include "platform/runtime/Paths.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis::SingleInstanceFolder {
namespace {

// Whether checkPrivate may chmod a folder of this user whose mode is too wide: isPrivate passes no
// and makePrivate passes yes.
enum class Narrow { no, yes };

// Opens the folder itself (never a link in its place) and checks owner and mode on what was
// opened, so nothing can be swapped in between the check and the use.
bool checkPrivate(const QString& path, Narrow narrow, QString* reason)
{
    auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!QDir::isAbsolutePath(path)) return fail(QStringLiteral("not an absolute path"));
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // O_NOFOLLOW makes a link at the path fail with ELOOP, and O_DIRECTORY makes a file fail
        // with ENOTDIR. Other errors are reported by their system text.
        return fail(error == ELOOP || error == ENOTDIR ? QStringLiteral("not a folder (a link or a file is in its place)")
                                                       : QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        if (reason) *reason = QString::fromLocal8Bit(std::strerror(errno));
    } else if (info.st_uid != ::getuid()) {
        ok = fail(QStringLiteral("owned by another user (uid %1)").arg(info.st_uid));
    } else if ((info.st_mode & 077) != 0 || (info.st_mode & 0700) != 0700) {
        if (narrow == Narrow::yes && ::fchmod(fd, 0700) == 0) ok = true;
        else ok = fail(QStringLiteral("open to other users (mode %1)").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
    }
    ::close(fd);
    return ok;
}

void say(const QString& path, const QString& reason)
{
    std::fprintf(stderr, "Orvalis: not using %s for its instance socket: %s.\n", qPrintable(path), qPrintable(reason));
}

} // namespace

bool isPrivate(const QString& path, QString* reason)
{
    return checkPrivate(path, Narrow::no, reason);
}

bool makePrivate(const QString& path, QString* reason)
{
    if (!QDir::isAbsolutePath(path)) {
        if (reason) *reason = QStringLiteral("not an absolute path");
        return false;
    }
    // mkdir never follows a link at the path; EEXIST leaves the check to judge what is there.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        if (reason) *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return checkPrivate(path, Narrow::yes, reason);
}

QString choose()
{
    QString reason;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (isPrivate(runtime, &reason)) return runtime;
        say(runtime, reason);
    }
    // Named with the uid so that users sharing the temporary folder each get their own, e.g.
    // orvalis-1000 for uid 1000.
    const QString temporary = QDir::tempPath() + QStringLiteral("/orvalis-%1").arg(::getuid());
    if (makePrivate(temporary, &reason)) return temporary;
    say(temporary, reason);
    const QString cache = Paths::cacheHome();
    // mkpath creates the missing parents, because makePrivate's mkdir makes only the last
    // component. Its result is ignored, since makePrivate reports any failure that follows.
    QDir().mkpath(cache);
    const QString own = cache + QStringLiteral("/Orvalis");
    if (makePrivate(own, &reason)) return own;
    say(own, reason);
    // Empty only after all three candidates were refused and reported.
    return {};
}

} // namespace orvalis::SingleInstanceFolder
