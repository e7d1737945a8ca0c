#include "platform/linux/kernelfiles/KeptFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

KeptFile::KeptFile(const QString& path, qsizetype limit, Records records)
    : path_(QFile::encodeName(path)), limit_(std::max<qsizetype>(limit, 1)), records_(records)
{
}

KeptFile::~KeptFile()
{
    close();
}

void KeptFile::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<QByteArrayView> KeptFile::read()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Non-blocking: a FIFO in a fixture tree fails at once (pread cannot seek it) instead of waiting.
        if (fd_ < 0) fd_ = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return std::nullopt;
        if (const std::optional<qsizetype> used = readAll()) return QByteArrayView(buffer_.constData(), *used);
        close();
    }
    return std::nullopt;
}

// Files of many records come about a page per read, so they are read on until the end.
std::optional<qsizetype> KeptFile::readAll()
{
    if (buffer_.isEmpty()) buffer_.resize(std::min<qsizetype>(4096, limit_));
    qsizetype used = 0;
    for (;;) {
        if (used == buffer_.size()) {
            if (used >= limit_) return used;
            buffer_.resize(std::min(used * 2, limit_));
        }
        const qsizetype wanted = buffer_.size() - used;
        const ssize_t got = ::pread(fd_, buffer_.data() + used, std::size_t(wanted), off_t(used));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return used;
        used += got;
        if (records_ == Records::one && got < wanted) return used;
    }
}

} // namespace orvalis
