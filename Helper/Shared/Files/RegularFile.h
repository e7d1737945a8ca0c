#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis::RegularFile {

// Opens a path for reading only when it names a regular file. The open itself never blocks: a
// FIFO or device put in the file's place is refused instead of waited on. -1 on refusal.
int open(const std::string& path);

// The whole file, when it is a regular file of at most maxBytes; no value otherwise.
std::optional<std::string> read(const std::string& path, std::size_t maxBytes);

// Writes a temporary file next to `path` and renames it over `path`, so a reader sees the old
// file or the new one, never a part. The rename replaces a link at `path` rather than writing
// through it. False (and nothing changed) on any failure.
bool writeAtomically(const std::string& path, std::string_view bytes);

} // namespace orvalis::RegularFile
