#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace orvalis {

// What identifies one executable file without reading it. Only root can change these for a
// root-owned file that nobody else may write: a replaced file has another inode, and writing
// moves the modification time, which only the owner can set back.
struct ExecutableFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    // The identity of a file as one stat gives it; admission compares two of these for equality,
    // so both sides are built here.
    static ExecutableFile of(const struct stat& info)
    {
        return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::uint64_t(info.st_size),
                std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    }

    bool operator==(const ExecutableFile&) const = default;
};

// What the kernel tells about the process on the other end of a connection, read through its
// /proc directory. A record stops at the first fact that already rules the peer out, so a peer
// running some other program costs one link and one stat.
struct PeerProcess {
    std::string executable; // /proc/<pid>/exe as the kernel names it
    ExecutableFile file;    // of the file the process runs
    std::uint64_t startTime = 0; // clock ticks after boot
    bool traced = false;         // a tracer can change what the process does
    bool loaderOverrides = false; // LD_PRELOAD, LD_AUDIT or LD_LIBRARY_PATH in its environment

    bool operator==(const PeerProcess&) const = default;
};

} // namespace orvalis
