#pragma once

#include <string>
#include <string_view>

namespace orvalis::RegularFile {

// Reading goes through SmallFile.h.

// Writes a temporary file next to `path` and renames it over `path`, so a reader sees the old
// file or the new one, never a part. The rename replaces a link at `path` rather than writing
// through it. False (and nothing changed) on any failure.
bool writeAtomically(const std::string& path, std::string_view bytes);

} // namespace orvalis::RegularFile
