#include "Helper/Shared/Rusage/ProcDir.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

ProcDir::ProcDir(int procRootFd, std::int32_t pid)
{
    if (procRootFd < 0 || pid <= 0) return;
    char name[16];
    const auto result = std::to_chars(name, name + sizeof name - 1, pid);
    *result.ptr = '\0';
    fd_ = ::openat(procRootFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ProcDir::~ProcDir()
{
    if (fd_ >= 0) ::close(fd_);
}

ProcDir::ProcDir(ProcDir&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

ProcDir& ProcDir::operator=(ProcDir&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::optional<std::string_view> ProcDir::read(const char* name, std::span<char> buffer) const
{
    return readFileAt(fd_, name, buffer);
}

std::optional<std::string_view> readFileAt(int dirFd, const char* name, std::span<char> buffer)
{
    if (dirFd < 0 || buffer.empty()) return std::nullopt;
    // O_NONBLOCK: a fixture tree or a hostile root must not make us wait on a FIFO.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    ssize_t count = 0;
    do {
        count = ::read(fd, buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    ::close(fd);
    if (count < 0) return std::nullopt;
    return std::string_view(buffer.data(), static_cast<std::size_t>(count));
}

} // namespace orvalis
