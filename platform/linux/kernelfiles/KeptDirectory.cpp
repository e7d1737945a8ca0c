/*
 * Keeps an open descriptor on one directory so that its removal can be noticed: open() opens it at
 * most once, removed() checks its link count through that descriptor, and close() releases it.
 */
#include "platform/linux/kernelfiles/KeptDirectory.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis {

KeptDirectory::KeptDirectory(const QString& path) : path_(QFile::encodeName(path)) {}

KeptDirectory::~KeptDirectory()
{
    close();
}

bool KeptDirectory::open()
{
    if (fd_ < 0) fd_ = ::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd_ >= 0;
}

bool KeptDirectory::removed() const
{
    struct stat status {};
    // Before open() succeeds, fstat on -1 fails, so this reports removed.
    return ::fstat(fd_, &status) != 0 || status.st_nlink == 0;
}

void KeptDirectory::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace orvalis
