/*
 * Builds the requirement strings the app and the helper demand of each other: a team form when the
 * executable sits in a tree only root can write, otherwise an identifier form, with the client
 * side pinned to a hash of the app's file. teamIDForExecutable walks from the resolved file up to
 * "/", teamID caches that answer for the running program, and cdhash streams the file through
 * Sha256.
 */
#include "Helper/Shared/CodeRequirement/CodeRequirement.h"

#include "Helper/Shared/CodeRequirement/Sha256.h"
#include "Helper/Shared/Files/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis::CodeRequirement {

namespace {

std::string quoted(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

std::string teamRequirement(std::string_view identifier, std::string_view team)
{
    return "anchor apple generic and identifier " + quoted(identifier) +
           " and certificate leaf[subject.OU] = " + quoted(team);
}

bool onlyRootCanWrite(const std::string& path)
{
    struct stat info {};
    // lstat judges a link by its own owner and mode rather than its target's; the owner's write
    // bit is left alone, since the owner must be root.
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> selfTeam()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::nullopt;
    return teamIDForExecutable(std::string(path, static_cast<std::size_t>(length)));
}

} // namespace

const std::optional<std::string>& teamID()
{
    // A function-local static: the tree walk runs on the first call only, and later calls return
    // that same answer even if the files change.
    static const std::optional<std::string> team = selfTeam();
    return team;
}

std::optional<std::string> teamIDForExecutable(const std::string& path)
{
    char resolvedBuffer[PATH_MAX];
    // realpath resolves every link and "..", so the walk below checks the folders the file really
    // lives in.
    if (!::realpath(path.c_str(), resolvedBuffer)) return std::nullopt;
    std::string resolved = resolvedBuffer;
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // The file, then each folder up to and including "/".
    for (;;) {
        if (!onlyRootCanWrite(resolved)) return std::nullopt;
        if (resolved == "/") break;
        const auto slash = resolved.rfind('/');
        // Example: after /opt/app/bin/tool itself come /opt/app/bin, /opt/app and /opt; for /opt
        // rfind finds the slash at 0, leaving "/", which is checked last.
        resolved.resize(slash == 0 ? 1 : slash);
    }
    return std::string(systemTeam);
}

std::string forHelper(const std::optional<std::string>& team)
{
    if (team) return teamRequirement(helperIdentifier, *team);
    return "identifier " + quoted(helperIdentifier);
}

std::optional<std::string> forClient(const std::optional<std::string>& team, const std::string& appPath)
{
    if (team) return teamRequirement(appIdentifier, *team);
    // Without a team the client is pinned by the hash of its current file, so a rebuilt app no
    // longer matches until forClient is called again.
    const auto hash = cdhash(appPath);
    if (!hash) return std::nullopt;
    return "identifier " + quoted(appIdentifier) + " and cdhash H" + quoted(hexDigits(*hash));
}

std::optional<CDHash> cdhash(const std::string& path)
{
    // Follows links: the app hashes its own file through /proc/self/exe.
    const int fd = SmallFile::openUserFile(path.c_str(), SmallFile::Links::follow);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<CDHash> result;
    if (::fstat(fd, &info) == 0) result = cdhash(fd, static_cast<std::uint64_t>(info.st_size));
    ::close(fd);
    return result;
}

std::optional<CDHash> cdhash(int fd, std::uint64_t size)
{
    Sha256 hash;
    std::uint8_t buffer[16384];
    std::uint64_t offset = 0;
    while (offset < size) {
        // Reads at most 16 KiB at a time and never past size, so bytes added after the caller's
        // fstat are left out.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, size - offset));
        const ssize_t count = ::pread(fd, buffer, wanted, static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) continue;
        // Zero bytes before size means the file shrank; that gives no value rather than the hash
        // of a shorter file.
        if (count <= 0) return std::nullopt;
        hash.update(std::span(buffer, static_cast<std::size_t>(count)));
        offset += static_cast<std::uint64_t>(count);
    }
    const auto digest = hash.finish();
    CDHash result;
    std::copy_n(digest.begin(), result.size(), result.begin());
    return result;
}

std::string hexDigits(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) {
        // High nibble first: byte 0xa7 becomes "a7".
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

} // namespace orvalis::CodeRequirement
