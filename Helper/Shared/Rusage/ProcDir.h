#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvalis {

// An open /proc/<pid> directory. Every file of the process is read relative to this one
// descriptor, so if the process exits (or its pid is reused) between two reads the later read
// fails instead of returning another process's figures.
class ProcDir {
public:
    ProcDir() = default;
    // Opens `pid` below an open proc directory; check isOpen().
    ProcDir(int procRootFd, std::int32_t pid);
    ~ProcDir();
    ProcDir(ProcDir&& other) noexcept;
    ProcDir& operator=(ProcDir&& other) noexcept;
    ProcDir(const ProcDir&) = delete;
    ProcDir& operator=(const ProcDir&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The file read into `buffer` (cut at its size); no value when it cannot be opened or read.
    std::optional<std::string_view> read(const char* name, std::span<char> buffer) const;

private:
    int fd_ = -1;
};

} // namespace orvalis
