#include "platform/StartupFiles.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis::StartupFiles {

namespace {

bool isSmallRegularFile(const struct stat& status, qsizetype limit)
{
    return S_ISREG(status.st_mode) && status.st_size >= 0 && status.st_size <= limit;
}

} // namespace

std::optional<QByteArray> readRegular(const QString& path, qsizetype limit)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Checking before the open keeps a FIFO or a device from even being opened; checking the
    // open descriptor again closes the gap in which the name could be swapped.
    struct stat status {};
    if (::stat(encoded.constData(), &status) != 0 || !isSmallRegularFile(status, limit)) return std::nullopt;
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    if (::fstat(fd, &status) != 0 || !isSmallRegularFile(status, limit)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew past the limit since fstat.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit || file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

QStringList entryNames(const QString& folder)
{
    QStringList names;
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory) return names;
    while (const dirent* entry = ::readdir(directory)) {
        const char* name = entry->d_name;
        if ((name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0')) continue;
        names.append(QFile::decodeName(name));
    }
    ::closedir(directory);
    return names;
}

bool moveToTrash(const QString& path)
{
    return QFile::moveToTrash(path);
}

unsigned realUserId()
{
    return unsigned(::getuid());
}

} // namespace orvalis::StartupFiles
