#include "platform/linux/storage/LinuxUserFolders.h"

#include "platform/linux/machine/SysFiles.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace orvalis::LinuxUserFolders {
namespace {

QByteArray homeOfUser(uid_t user)
{
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? size_t(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return QByteArray(found->pw_dir);
    return QByteArrayLiteral("/");
}

QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path;
}

QByteArray below(const QByteArray& home, const char* relative)
{
    return (home == "/" ? QByteArray() : home) + '/' + relative;
}

// An absolute XDG variable, else the folder below home.
QByteArray xdgFolder(const char* variable, const QByteArray& home, const char* fallback)
{
    const QByteArray value = qgetenv(variable);
    return value.startsWith('/') ? withoutTrailingSlash(value) : below(home, fallback);
}

} // namespace

std::optional<QByteArray> downloadFolder(const QByteArray& userDirs, const QByteArray& home)
{
    std::optional<QByteArray> found;
    SysFiles::forEachLine(userDirs, [&](QByteArrayView line) {
        line = line.trimmed();
        if (!line.startsWith("XDG_DOWNLOAD_DIR=")) return;
        QByteArrayView value = line.sliced(qsizetype(sizeof("XDG_DOWNLOAD_DIR=") - 1));
        if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"')) return;
        value = value.sliced(1, value.size() - 2);
        QByteArray path;
        if (value.startsWith("$HOME/")) path = below(home, value.sliced(6).toByteArray().constData());
        else if (value == "$HOME") path = home;
        else if (value.startsWith('/')) path = value.toByteArray();
        else return;
        // The file escapes nothing but quotes and backslashes; a path with either is not ours.
        if (path.contains('\\') || path.contains('"') || path.split('/').contains("..")) return;
        found = withoutTrailingSlash(path);
    });
    return found;
}

UserFolders current()
{
    UserFolders folders;
    folders.userId = ::getuid();
    folders.home = withoutTrailingSlash(homeOfUser(folders.userId));
    folders.dataHome = xdgFolder("XDG_DATA_HOME", folders.home, ".local/share");
    folders.cacheHome = xdgFolder("XDG_CACHE_HOME", folders.home, ".cache");
    const QByteArray configHome = xdgFolder("XDG_CONFIG_HOME", folders.home, ".config");
    const std::optional<QByteArray> userDirs = SysFiles::read(QFile::decodeName(configHome + "/user-dirs.dirs"), 64 * 1024);
    const std::optional<QByteArray> downloads = userDirs ? downloadFolder(*userDirs, folders.home) : std::nullopt;
    folders.downloads = downloads ? *downloads : below(folders.home, "Downloads");
    return folders;
}

} // namespace orvalis::LinuxUserFolders
