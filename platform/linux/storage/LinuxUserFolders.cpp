#include "platform/linux/storage/LinuxUserFolders.h"

#include "platform/linux/kernelfiles/SysFiles.h"

#include <QFile>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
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

// The path with every link resolved, as far as it exists; the missing rest is kept as given.
QByteArray resolved(const QByteArray& path)
{
    if (char* real = ::realpath(path.constData(), nullptr)) {
        QByteArray result(real);
        std::free(real);
        return result;
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0) return path;
    const QByteArray parent = resolved(path.first(slash));
    return (parent == "/" ? QByteArray() : parent) + path.sliced(slash);
}

// `folder` is `home` itself or one of the folders that hold it.
bool holdsHome(const QByteArray& folder, const QByteArray& home)
{
    return folder == "/" || home == folder || home.startsWith(folder + '/');
}

// An absolute XDG variable, else the folder below home; resolved. A folder that is home or
// holds it is not a place of its own, so the default takes its place.
QByteArray xdgFolder(const char* variable, const QByteArray& home, const char* fallback)
{
    const QByteArray value = qgetenv(variable);
    if (value.startsWith('/') && !value.split('/').contains("..")) {
        const QByteArray folder = resolved(withoutTrailingSlash(value));
        if (!holdsHome(folder, home)) return folder;
    }
    return resolved(below(home, fallback));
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
    return forHome(homeOfUser(::getuid()), ::getuid());
}

UserFolders forHome(const QByteArray& home, unsigned userId)
{
    UserFolders folders;
    folders.userId = userId;
    // Paths are compared and opened below a resolved home, so a home reached through a link
    // (/home pointing to /var/home, say) names the same files for the scan and the clean-up.
    folders.home = resolved(withoutTrailingSlash(home));
    folders.dataHome = xdgFolder("XDG_DATA_HOME", folders.home, ".local/share");
    folders.cacheHome = xdgFolder("XDG_CACHE_HOME", folders.home, ".cache");
    const QByteArray configHome = xdgFolder("XDG_CONFIG_HOME", folders.home, ".config");
    const std::optional<QByteArray> userDirs = SysFiles::read(QFile::decodeName(configHome + "/user-dirs.dirs"), 64 * 1024);
    const std::optional<QByteArray> downloads = userDirs ? downloadFolder(*userDirs, folders.home) : std::nullopt;
    folders.downloads = resolved(downloads ? *downloads : below(folders.home, "Downloads"));
    // A download folder of "$HOME/" (what the desktop writes once Downloads is removed) or above
    // would make the whole home look like downloads.
    if (holdsHome(folders.downloads, folders.home)) folders.downloads.clear();
    return folders;
}

} // namespace orvalis::LinuxUserFolders
