#pragma once

#include "Helper/Daemon/HelperClock.h"
#include "Helper/Daemon/HelperListener.h"
#include "Helper/Daemon/PeerInspector.h"
#include "Helper/Shared/Rusage/UsageReader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvalis::test {

class FakeHelperClock final : public HelperClock {
public:
    std::int64_t now = 1'000'000;
    std::int64_t nowMs() const override { return now; }
};

// Peers by the descriptor the listener was handed, which also serves as their pid; unknown
// descriptors cannot be identified. A test changes or removes a peer to script what the next
// look sees.
class ScriptedPeers final : public PeerInspector {
public:
    struct Peer {
        PeerProcess process;
        std::uint32_t uid = 1000;
    };
    std::map<int, Peer> peers;
    std::optional<PeerWatch> watch(int fd) const override;
    std::optional<PeerProcess> look(const PeerWatch& peer, const ClientRequirement& requirement) const override;
};

// Every positive pid below a million is readable; the sample's footprint is the pid.
class EveryPidReader final : public UsageReader {
public:
    std::optional<RusageSample> sample(std::int32_t pid) const override;
};

struct SocketPair {
    int client = -1;
    int server = -1;
};
SocketPair socketPair();

// A message header as a peer might send it, right or wrong.
std::vector<std::uint8_t> rawHeader(std::uint32_t magic, std::uint32_t length);

// Sends one request on `fd`.
bool sendRequest(int fd, const std::vector<std::int32_t>& pids);
// Turns the listener until a reply is readable on `fd` (at most `turns` turns), then reads it.
std::optional<RusageMap> awaitReply(HelperListener& listener, int fd, int turns = 50);
// True when the peer has closed `fd` (end of stream), after turning the listener a little.
bool closedByHelper(HelperListener& listener, int fd);

// A folder in /tmp that other users may enter (the test home is private to root).
std::string publicTemporaryFolder();

// Connects to a Unix socket; -1 on failure.
int connectTo(const std::string& path);

// Starts a program with arguments; its pid, or -1.
pid_t spawn(const std::vector<std::string>& argv);

// A child that drops to `nobody`, checks that it cannot read `target`'s usage itself, and asks
// the helper at `socketPath` for it. Exits 0 when the helper answered with the target's record,
// 3 when it could read the target on its own (the test would prove nothing), else 1.
pid_t askAsNobody(const std::string& socketPath, pid_t target);
// A child that runs as `uid`, opens `connections` connections to the helper and has a request
// answered on each. With `readyFd` it then writes one byte there ('1' when all were answered)
// and holds them until killed; without, it exits 0 when all were answered, else 1.
pid_t holdAs(uid_t uid, const std::string& socketPath, int connections, int readyFd = -1);
// A child running as an ordinary user other than root and nobody, idle until killed.
pid_t idleAsOtherUser();

// A forked child; killed and reaped when this goes away.
class Child {
public:
    explicit Child(const std::function<int()>& body);
    // Takes charge of a child already started.
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }
    // The child's exit status after waiting at most timeoutMs; -1 when it did not end in time
    // or was killed.
    int wait(int timeoutMs);
    // The exit status if the child has ended (-1 when killed by a signal); no value while it runs.
    std::optional<int> tryWait();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

} // namespace orvalis::test
