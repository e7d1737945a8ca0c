/*
 * Keeps a map from socket inode to owning pid across calls. `resolve` first drops entries whose
 * socket left the latest dump or whose holder is no longer listed. When searching, it then reads
 * fd directories for unknown inodes in three rounds: processes already holding sockets, the other
 * listed ones, and processes only a fresh relist shows. `scan` parses each descriptor link and
 * places every present socket it meets. Inodes still unfound go to `unplaced_`, so they are
 * skipped until they leave the dump.
 */
#include "platform/linux/process/LinuxSocketOwners.h"

#include "Helper/Shared/Files/DirectoryEntries.h"
#include "platform/linux/process/ProcessFileCache.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>

namespace orvalis {

namespace {

// Accepts only the exact form `socket:[digits]`: "socket:[12345]" gives 12345, while "pipe:[7]"
// and "socket:[]" give none.
std::optional<std::uint64_t> socketInode(std::string_view link)
{
    constexpr std::string_view prefix = "socket:[";
    if (!link.starts_with(prefix) || !link.ends_with(']')) return std::nullopt;
    const std::string_view digits = link.substr(prefix.size(), link.size() - prefix.size() - 1);
    std::uint64_t inode = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
    // Rejects text left after the digits, such as "12x", and values too large for 64 bits.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
    return inode;
}

} // namespace

const QHash<std::uint64_t, std::int32_t>& LinuxSocketOwners::resolve(const std::vector<std::uint64_t>& inodes,
                                                                      const QList<std::int32_t>& pids, bool search,
                                                                      const std::function<QList<std::int32_t>()>& relist)
{
    QSet<std::uint64_t> present;
    present.reserve(qsizetype(inodes.size()));
    // A zero inode matches no descriptor link, so it is never searched for.
    for (const std::uint64_t inode : inodes)
        if (inode != 0) present.insert(inode);
    // Of the processes holding sockets (a few), those still listed; cheaper on every pass than
    // a set of all the listed processes, which only a search for new sockets needs.
    QSet<std::int32_t> holders;
    for (const std::int32_t pid : std::as_const(owners_)) holders.insert(pid);
    QSet<std::int32_t> liveHolders;
    for (const std::int32_t pid : pids)
        if (holders.contains(pid)) liveHolders.insert(pid);

    // An entry survives only while its socket is in this dump and its pid is still listed.
    owners_.removeIf([&](auto it) { return !present.contains(it.key()) || !liveHolders.contains(it.value()); });
    // Vanished inodes leave the unplaced set, so only live failures are remembered.
    unplaced_.intersect(present);

    if (!search) return owners_;
    QSet<std::uint64_t> wanted;
    for (const std::uint64_t inode : present)
        if (!owners_.contains(inode) && !unplaced_.contains(inode)) wanted.insert(inode);
    // Nothing new to look for, so no descriptor directory is opened.
    if (wanted.isEmpty()) return owners_;

    // Processes that already hold sockets are the likeliest owners of new ones.
    holders.clear();
    for (const std::int32_t pid : std::as_const(owners_)) holders.insert(pid);
    for (const std::int32_t pid : pids) {
        if (wanted.isEmpty()) break;
        if (holders.contains(pid)) scan(pid, wanted, present);
    }
    for (const std::int32_t pid : pids) {
        if (wanted.isEmpty()) break;
        if (!holders.contains(pid)) scan(pid, wanted, present);
    }
    if (!wanted.isEmpty() && relist) {
        // `live` excludes pids the two rounds above already covered, so only newly listed
        // processes are scanned here.
        const QSet<std::int32_t> live(pids.cbegin(), pids.cend());
        for (const std::int32_t pid : relist()) {
            if (wanted.isEmpty()) break;
            if (!live.contains(pid)) scan(pid, wanted, present);
        }
    }
    // Whatever is still wanted after every round is remembered, so later searches skip it.
    unplaced_.unite(wanted);
    return owners_;
}

void LinuxSocketOwners::scan(std::int32_t pid, QSet<std::uint64_t>& wanted, const QSet<std::uint64_t>& present)
{
    if (pid == skippedPid_) return;
    char name[24];
    // Builds "<pid>/fd" relative to procFd_, leaving 4 bytes for "/fd" and its terminator; for
    // example, pid 4321 gives "4321/fd".
    auto written = std::to_chars(name, name + sizeof name - 4, pid);
    std::memcpy(written.ptr, "/fd", 4);
    // Unreadable directories (another user's process, an exited one) are skipped; only running out
    // of descriptors is reported.
    const int fdDir = ::openat(procFd_, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0) {
        ProcessFileCache::noteFailedOpen(errno);
        return;
    }
    forEachDirectoryEntry(fdDir, [&](std::string_view entry) {
        char target[64];
        // readlinkat adds no terminator, so the returned length bounds the view.
        const ssize_t length = ::readlinkat(fdDir, entry.data(), target, sizeof target);
        if (length <= 0) return;
        const auto inode = socketInode(std::string_view(target, std::size_t(length)));
        if (!inode || !present.contains(*inode)) return;
        // Every socket seen is placed, not only the wanted ones: the next scan is then rarer.
        if (!owners_.contains(*inode)) owners_.insert(*inode, pid);
        wanted.remove(*inode);
    });
    ::close(fdDir);
}

} // namespace orvalis
