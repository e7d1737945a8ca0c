#pragma once

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvalis {

// Calls `visit(name)` (a view whose data() is NUL-terminated) for every entry of an open directory except "." and "..", with getdents64
// into a stack buffer: no DIR allocation per pid directory on the hot path.
template <class Visit>
void forEachDirectoryEntry(int dirFd, Visit&& visit)
{
    if (dirFd < 0 || ::lseek(dirFd, 0, SEEK_SET) < 0) return;
    alignas(8) char buffer[16384];
    for (;;) {
        const long count = ::syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (count <= 0) return;
        for (long offset = 0; offset < count;) {
            dirent64 entry;
            // d_name is the last field; copy the fixed header, then view the name in place.
            std::memcpy(&entry, buffer + offset, offsetof(dirent64, d_name));
            const char* name = buffer + offset + offsetof(dirent64, d_name);
            offset += entry.d_reclen;
            const std::string_view view(name);
            if (view == "." || view == "..") continue;
            visit(view);
        }
    }
}

// A directory entry named only by decimal digits, as pid directories are.
inline std::optional<std::int32_t> pidFromName(std::string_view name)
{
    if (name.empty() || name.size() > 9) return std::nullopt;
    std::int32_t pid = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 ? std::optional(pid) : std::nullopt;
}

} // namespace orvalis
