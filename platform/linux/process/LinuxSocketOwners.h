#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvalis {

// Finds which process holds each socket inode by reading the socket:[inode] links in
// /proc/<pid>/fd. Scanning descriptors is the expensive part (a desktop holds tens of thousands),
// so it runs only when the caller asks for it and sockets appear that no earlier scan placed,
// stops as soon as all of them are placed, and looks first at processes that already held
// sockets. A socket searched for in vain is not searched for again while it lives. Processes
// whose descriptors may not be read are skipped quietly (another user's; hidepid), and so is
// `skippedPid`, this app itself: its own descriptors are many and its traffic is no app's.
class LinuxSocketOwners {
public:
    LinuxSocketOwners(int procFd, std::int32_t skippedPid) : procFd_(procFd), skippedPid_(skippedPid) {}

    // Owner of each inode that could be placed. Sockets no earlier scan placed are searched
    // for only when `search` is set. `pids` are the live processes to look through; when a
    // socket is in none of them, `relist` gives a fresh list whose new processes are searched
    // too.
    const QHash<std::uint64_t, std::int32_t>& resolve(const std::vector<std::uint64_t>& inodes,
                                                      const QList<std::int32_t>& pids, bool search,
                                                      const std::function<QList<std::int32_t>()>& relist = {});

private:
    void scan(std::int32_t pid, QSet<std::uint64_t>& wanted, const QSet<std::uint64_t>& present);

    int procFd_;
    std::int32_t skippedPid_;
    QHash<std::uint64_t, std::int32_t> owners_;
    QSet<std::uint64_t> unplaced_; // sockets the last scan looked for in vain
};

} // namespace orvalis
