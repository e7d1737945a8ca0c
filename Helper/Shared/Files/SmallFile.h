#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvalis::SmallFile {

// Every small file the app and the helper read goes through here, in one of two ways.
//
// Kernel files (/proc, /sys) report a size of 0 or a page whatever they hold, and files with many
// records hand out about a page per read(), so they are read to their end into one buffer. What
// lies past the cap is cut off. The open never waits: a FIFO in a fixture tree reads as empty.
//
// User files (settings, registries, files other programs put in place) are opened only when
// they are regular files, without ever waiting on a FIFO or device, and are refused whole when
// larger than the cap. A symbolic link in the file's own place is refused unless the caller
// follows links on purpose.
//
// A missing or unreadable file is no value, never an error or an exception.

inline constexpr std::size_t kernelFileCap = 4 * 1024 * 1024;

// The whole kernel file, cut at `maxBytes`.
std::optional<std::string> readKernelFile(const char* path, std::size_t maxBytes = kernelFileCap);
// Into the caller's buffer, for passes over many files that should not allocate: the bytes read,
// cut at the buffer's size.
std::optional<std::string_view> readKernelFile(const char* path, std::span<char> buffer);
// The same relative to an open directory, so a file of a process is read from that process's
// own /proc directory even if its pid is reused meanwhile.
std::optional<std::string_view> readKernelFileAt(int dirFd, const char* name, std::span<char> buffer);

enum class Links { refuse, follow };

// An open descriptor when `path` names a regular file; -1 otherwise. For readers that stream a
// file rather than hold it (hashing an executable).
int openUserFile(const char* path, Links links = Links::refuse);

// The whole user file when it is a regular file of at most `maxBytes`; no value otherwise.
std::optional<std::string> readUserFile(const char* path, std::size_t maxBytes, Links links = Links::refuse);

} // namespace orvalis::SmallFile
