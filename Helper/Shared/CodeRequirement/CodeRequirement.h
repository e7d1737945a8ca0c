#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvalis::CodeRequirement {

inline constexpr std::string_view appIdentifier = "com.tolvanero.Orvalis";
inline constexpr std::string_view helperIdentifier = "com.tolvanero.Orvalis.Helper";

// The team a root-owned install belongs to (see teamIDForExecutable).
inline constexpr std::string_view systemTeam = "system";

// 20 bytes that identify one build of a program: the first 20 bytes of the SHA-256 of its file.
using CDHash = std::array<std::uint8_t, 20>;

// The running program's team, computed once from /proc/self/exe.
const std::optional<std::string>& teamID();

// Linux has no signing teams. What a team signature vouches for — that the code was put in place
// by whoever controls the machine — holds for an install that only root could have written: the
// executable and every folder above it are owned by root and writable by neither group nor
// others. Such an install belongs to systemTeam; any other (a build tree, a user's folder, a
// link that cannot be resolved) has no team.
std::optional<std::string> teamIDForExecutable(const std::string& path);

// The requirement the app demands of the helper.
std::string forHelper(const std::optional<std::string>& team);

// The requirement the helper demands of its clients. Without a team it pins the cdhash of the
// app's executable at `appPath`; no value when that file cannot be read.
std::optional<std::string> forClient(const std::optional<std::string>& team, const std::string& appPath);

// The cdhash of a regular file, reading no more than the size it had when it was opened; no
// value when it cannot be opened or read that far.
std::optional<CDHash> cdhash(const std::string& path);
// The cdhash of the first `size` bytes of an open file, read from its start; no value when it
// ends sooner.
std::optional<CDHash> cdhash(int fd, std::uint64_t size);

// Two lower-case hexadecimal digits per byte, no separators.
std::string hexDigits(std::span<const std::uint8_t> bytes);

} // namespace orvalis::CodeRequirement
