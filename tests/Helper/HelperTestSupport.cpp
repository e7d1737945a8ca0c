/*
 * Provides test doubles and process helpers for exercising the helper daemon over Unix sockets.
 * ScriptedPeers and EveryPidReader stand in for the kernel's view of peers and usage, so tests can
 * script outcomes. awaitReply and closedByHelper drive a HelperListener on the test's own thread
 * while they inspect the client end of a connection. The forking helpers (askAsNobody, holdAs,
 * idleAsOtherUser) each drop to another uid in the child and report through exit codes or a pipe
 * byte. Child owns a forked pid, and its destructor kills and reaps the process unless tryWait or
 * wait already reaped it.
 */
#include "tests/Helper/HelperTestSupport.h"

#include "Helper/Shared/Rusage/LinuxUsageReader.h"
#include "Helper/Shared/Wire/HelperWire.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvalis::test {

std::optional<PeerWatch> ScriptedPeers::watch(int fd) const
{
    // The map is keyed by descriptor, and look searches it by the watch's pid(), so a peer removed
    // between watch and look is no longer found.
    const auto found = peers.find(fd);
    if (found == peers.end()) return std::nullopt;
    return PeerWatch(fd, found->second.uid, -1);
}

std::optional<PeerProcess> ScriptedPeers::look(const PeerWatch& peer, const ClientRequirement&) const
{
    const auto found = peers.find(peer.pid());
    if (found == peers.end()) return std::nullopt;
    return found->second.process;
}

std::optional<RusageSample> EveryPidReader::sample(std::int32_t pid) const
{
    // Zero, negatives and anything from 1'000'000 up give no sample; pid 42 gives footprint 42 and
    // cpuTime 1.
    if (pid <= 0 || pid >= 1'000'000) return std::nullopt;
    return RusageSample{.footprint = std::uint64_t(pid), .cpuTime = 1};
}

SocketPair socketPair()
{
    int fds[2] = {-1, -1};
    // On failure the default SocketPair is returned, so both ends are -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
    return {fds[0], fds[1]};
}

std::vector<std::uint8_t> rawHeader(std::uint32_t magic, std::uint32_t length)
{
    // Both fields are written little-endian: magic 0x11223344 gives bytes 44 33 22 11, and length
    // 6 gives 06 00 00 00.
    std::vector<std::uint8_t> bytes(8);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = std::uint8_t(magic >> (8 * i));
        bytes[4 + i] = std::uint8_t(length >> (8 * i));
    }
    return bytes;
}

bool sendRequest(int fd, const std::vector<std::int32_t>& pids)
{
    return HelperWire::writeMessage(fd, HelperWire::encodeRequest(pids));
}

namespace {

bool readable(int fd)
{
    // A zero timeout makes this a non-blocking check; poll also reports a hang-up, and end of
    // stream counts as readable, which closedByHelper relies on.
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0;
}

} // namespace

std::optional<RusageMap> awaitReply(HelperListener& listener, int fd, int turns)
{
    // At most `turns` turns of 10 each, so the default of 50 allows about half a second before
    // giving up with no value.
    for (int i = 0; i < turns && !readable(fd); ++i) listener.runOnce(10);
    if (!readable(fd)) return std::nullopt;
    // The reply may be larger than the socket buffer: keep the listener turning while reading.
    std::optional<std::vector<std::uint8_t>> payload;
    // readMessage blocks, so it runs on its own thread while this thread keeps the listener
    // writing; `done` is atomic because both threads touch it.
    std::atomic<bool> done = false;
    std::thread reader([&] {
        payload = HelperWire::readMessage(fd, HelperWire::Message::reply, 5000);
        done = true;
    });
    // This loop may stop after 400 turns while the reader still waits, and join then blocks until
    // readMessage returns on its own timeout.
    for (int i = 0; i < 400 && !done; ++i) listener.runOnce(5);
    reader.join();
    if (!payload) return std::nullopt;
    return RusageSample::decode(*payload);
}

bool closedByHelper(HelperListener& listener, int fd)
{
    for (int i = 0; i < 20; ++i) listener.runOnce(5);
    char byte = 0;
    // A zero-byte recv on a readable socket means end of stream; unread data or no event gives
    // false.
    return readable(fd) && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

std::string publicTemporaryFolder()
{
    char folder[] = "/tmp/orvalis-helper-XXXXXX";
    // mkdtemp replaces the X's in place and creates the folder 0700; on failure an empty path is
    // returned.
    if (!::mkdtemp(folder)) return {};
    ::chmod(folder, 0755);
    return folder;
}

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zeroed, so a path shorter than sun_path keeps its terminating NUL; a path of the
    // full size is refused.
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

pid_t spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    // The pointers borrow argv's buffers, which stay valid in the forked child until exec.
    for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    const pid_t pid = ::fork();
    // execv does not search PATH, so argv[0] must be a path; a failed exec ends the child with 127
    // through _exit, which skips the parent's exit handlers.
    if (pid == 0) {
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    return pid;
}

pid_t askAsNobody(const std::string& socketPath, pid_t target)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    constexpr uid_t nobody = 65534;
    // Groups go first and the uid goes last, since after setuid the process can no longer change
    // its groups; any failure exits 2.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
    if (LinuxUsageReader().sample(target)) ::_exit(3);
    int fd = -1;
    // Retries every 10 ms up to 3000 times, about 30 seconds, until the helper's socket exists.
    for (int i = 0; i < 3000 && fd < 0; ++i) {
        fd = connectTo(socketPath);
        if (fd < 0) ::usleep(10'000);
    }
    if (fd < 0 || !HelperWire::writeMessage(fd, HelperWire::encodeRequest(std::vector<std::int32_t>{target}))) ::_exit(1);
    const auto payload = HelperWire::readMessage(fd, HelperWire::Message::reply, 100'000);
    ::_exit(payload && RusageSample::decode(*payload).contains(target) ? 0 : 1);
}

pid_t holdAs(uid_t uid, const std::string& socketPath, int connections, int readyFd)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    bool answered = true;
    // Stops at the first connection that is not answered; descriptors are never closed, so every
    // connection made stays open while the child pauses.
    for (int i = 0; i < connections && answered; ++i) {
        int fd = -1;
        for (int attempt = 0; attempt < 3000 && fd < 0; ++attempt) {
            fd = connectTo(socketPath);
            if (fd < 0) ::usleep(10'000);
        }
        // getpid runs after fork, so each request asks for the child's own record.
        const std::int32_t self = ::getpid();
        answered = fd >= 0 && HelperWire::writeMessage(fd, HelperWire::encodeRequest(std::vector<std::int32_t>{self}));
        const auto payload = answered ? HelperWire::readMessage(fd, HelperWire::Message::reply, 100'000) : std::nullopt;
        answered = payload && RusageSample::decode(*payload).contains(self);
    }
    if (readyFd < 0) ::_exit(answered ? 0 : 1);
    const char ready = answered ? '1' : '0';
    if (::write(readyFd, &ready, 1) != 1) ::_exit(1);
    for (;;) ::pause();
}

pid_t idleAsOtherUser()
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    constexpr uid_t someone = 54321;
    if (::setgroups(0, nullptr) != 0 || ::setgid(someone) != 0 || ::setuid(someone) != 0) ::_exit(2);
    for (;;) ::pause();
}

Child::Child(const std::function<int()>& body)
{
    pid_ = ::fork();
    // _exit keeps the child from returning into the test; if fork fails, pid_ stays negative and
    // the destructor does nothing.
    if (pid_ == 0) ::_exit(body());
}

Child::~Child()
{
    // SIGKILL and then a blocking waitpid keep a still-running child from outliving the test or
    // lingering as a zombie.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> Child::tryWait()
{
    if (pid_ <= 0 || reaped_) return std::nullopt;
    int status = 0;
    // waitpid returns 0 while the child runs, and reaped_ stays false so a later call or the
    // destructor can still handle it.
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Child::wait(int timeoutMs)
{
    if (pid_ <= 0 || reaped_) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        // A waitpid error returns -1 without marking the child reaped; a timeout does the same,
        // leaving the destructor to kill it.
        if (done < 0 || std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orvalis::test
