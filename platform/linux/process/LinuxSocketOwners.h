#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvalis {

// Finds which process holds each socket inode by reading the socket:[inode] links in
// /proc/<pid>/fd. Scanning descriptors is the expensive part, so it runs only when sockets
// appear that no earlier scan placed, stops as soon as all of them are placed, and looks first
// at processes that already held sockets. Processes whose descriptors may not be read are
// skipped quietly (another user's; hidepid).
class LinuxSocketOwners {
public:
    explicit LinuxSocketOwners(int procFd) : procFd_(procFd) {}

    // Owner of each inode that could be placed. `pids` are the live processes to look through;
    // when a socket is in none of them, `relist` gives a fresh list whose new processes are
    // searched too.
    const QHash<std::uint64_t, std::int32_t>& resolve(const std::vector<std::uint64_t>& inodes,
                                                      const QList<std::int32_t>& pids,
                                                      const std::function<QList<std::int32_t>()>& relist = {});

private:
    void scan(std::int32_t pid, QSet<std::uint64_t>& wanted, const QSet<std::uint64_t>& present);

    int procFd_;
    QHash<std::uint64_t, std::int32_t> owners_;
    QSet<std::uint64_t> unplaced_; // sockets the last scan looked for in vain
};

} // namespace orvalis
