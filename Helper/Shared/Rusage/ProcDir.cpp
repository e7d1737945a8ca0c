/*
 * Owns one descriptor for a process directory opened below a proc root. Moves hand the descriptor
 * over and leave the source at -1; the destructor closes it, and read opens each file relative to
 * it.
 */
#include "Helper/Shared/Rusage/ProcDir.h"

#include "Helper/Shared/Files/SmallFile.h"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

ProcDir::ProcDir(int procRootFd, std::int32_t pid)
{
    if (procRootFd < 0 || pid <= 0) return;
    char name[16];
    // A positive int32 has at most 10 digits, well inside the 15 bytes given to to_chars, and the
    // last byte is kept for the terminator.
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
    return SmallFile::readKernelFileAt(fd_, name, buffer);
}

} // namespace orvalis
