/*
 * Resolves the user's home folder and the XDG data, config and cache folders from the environment
 * at each call. When a variable is missing, it falls back to the user database or to fixed
 * subfolders of home. It also creates the app's private data folder.
 */
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace orvalis::Paths {
namespace {

QString absoluteEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    // A relative or empty value counts as unset. For example, XDG_DATA_HOME=share falls back to
    // ~/.local/share.
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const QString value = absoluteEnv(variable);
    return value.isEmpty() ? home() + QLatin1Char('/') + QLatin1String(fallbackBelowHome) : value;
}

} // namespace

QString homeFromUserDatabase()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit, and a 16384-byte buffer is used instead.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(result->pw_dir));
    // When the lookup fails or gives no folder, home is taken to be the root folder.
    return QStringLiteral("/");
}

QString home()
{
    const QString value = absoluteEnv("HOME");
    return value.isEmpty() ? homeFromUserDatabase() : value;
}

QString applicationSupport() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
QString configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
QString cacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }

QString dataFolder()
{
    const QString base = applicationSupport();
    const QString folder = base + QStringLiteral("/Orvalis");
    // The parent is created first, because the mkdir below creates only the last path component.
    QDir().mkpath(base);
    // mkdir with an explicit mode: QDir::mkpath would honour the umask and may leave it 0755.
    // An existing folder keeps its mode; a failure shows up later as failed writes.
    (void)::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

} // namespace orvalis::Paths
