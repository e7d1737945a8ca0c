/*
 * Opens and reads small files in two modes: kernel files are opened without waiting and read into
 * a buffer that doubles up to a cap, and user files are opened, checked with fstat to be regular,
 * and read whole within their limit. Descriptor closes each opened fd as its scope ends, and fill
 * is the read loop both modes share.
 */
#include "Helper/Shared/Files/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis::SmallFile {

namespace {

constexpr std::size_t page = 4096;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

int openKernelFile(int dirFd, const char* name)
{
    if (!name) return -1;
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    return ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Reads until `buffer` is full or the file ends: the byte count, no value on a read error.
std::optional<std::size_t> fill(int fd, std::span<char> buffer)
{
    std::size_t used = 0;
    while (used < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    return used;
}

// Reads to the end, or to `cap` bytes, into a buffer that starts at `firstSize` and doubles.
std::optional<std::string> readGrowing(int fd, std::size_t firstSize, std::size_t cap)
{
    // Example: firstSize 4096 and a 10000-byte file: 4096 bytes fill the buffer, it grows to 8192,
    // which also fills, then to 16384, where 1808 more bytes stop short and the text is cut to
    // 10000.
    std::string contents(std::clamp<std::size_t>(firstSize, 1, std::max<std::size_t>(cap, 1)), '\0');
    std::size_t used = 0;
    for (;;) {
        const auto got = fill(fd, std::span(contents).subspan(used));
        if (!got) return std::nullopt;
        used += *got;
        // A full buffer may hide more data, so the loop grows it until a read stops short or the
        // buffer has reached cap.
        if (used < contents.size() || contents.size() >= cap) break;
        contents.resize(std::min(contents.size() * 2, cap));
    }
    contents.resize(std::min(used, cap));
    return contents;
}

std::optional<std::string_view> readInto(int fd, std::span<char> buffer)
{
    if (fd < 0) return std::nullopt;
    const auto used = fill(fd, buffer);
    if (!used) return std::nullopt;
    return std::string_view(buffer.data(), *used);
}

int openRegular(const char* path, Links links, struct stat& info)
{
    if (!path) return -1;
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link; links in
    // earlier folders are still followed.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);
    if (fd < 0) return -1;
    // The type is checked on the opened descriptor, so the file tested is the file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::optional<std::string> readKernelFile(const char* path, std::size_t maxBytes)
{
    const Descriptor fd(openKernelFile(AT_FDCWD, path));
    if (fd.get() < 0) return std::nullopt;
    return readGrowing(fd.get(), page, maxBytes);
}

std::optional<std::string_view> readKernelFile(const char* path, std::span<char> buffer)
{
    return readKernelFileAt(AT_FDCWD, path, buffer);
}

std::optional<std::string_view> readKernelFileAt(int dirFd, const char* name, std::span<char> buffer)
{
    // AT_FDCWD is negative, so it is let through by name; any other negative directory, or an
    // empty buffer, gives no value.
    if ((dirFd < 0 && dirFd != AT_FDCWD) || buffer.empty()) return std::nullopt;
    const Descriptor fd(openKernelFile(dirFd, name));
    return readInto(fd.get(), buffer);
}

int openUserFile(const char* path, Links links)
{
    struct stat info {};
    return openRegular(path, links, info);
}

std::optional<std::string> readUserFile(const char* path, std::size_t maxBytes, Links links)
{
    struct stat info {};
    const Descriptor fd(openRegular(path, links, info));
    if (fd.get() < 0 || static_cast<std::size_t>(info.st_size) > maxBytes) return std::nullopt;
    // Read up to one byte past the cap: a file that grew after fstat must not slip through.
    const std::size_t cap = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    // A buffer of the size plus one byte lets an unchanged file be read in one pass, its short
    // read marking the end.
    std::optional<std::string> contents = readGrowing(fd.get(), static_cast<std::size_t>(info.st_size) + 1, cap);
    if (!contents || contents->size() > maxBytes) return std::nullopt;
    return contents;
}

} // namespace orvalis::SmallFile
