#include "Helper/Daemon/HelperListener.h"
#include "Helper/Daemon/ListeningSocket.h"
#include "Helper/Daemon/PeerInspector.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "Helper/Shared/Rusage/ProcStat.h"
#include "tests/Helper/HelperTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace orvalis;
using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// Where each peer keeps its end of the connection across exec.
constexpr int peerSocketFd = 100;

std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Bytes this process has read through read() and its kin so far.
std::uint64_t bytesReadSoFar()
{
    const auto io = SmallFile::readKernelFile("/proc/self/io");
    return io ? procFieldValue(*io, "rchar").value_or(0) : 0;
}

// Real processes on a real socket: each peer connects, then replaces its image with a program
// while keeping the connection, so the kernel's view of the peer is that program.
class PeerInspectorTest : public ::testing::Test {
protected:
    std::string folder = publicTemporaryFolder();
    std::string socketPath = folder + "/helper.sock";
    int listenFd = ListeningSocket::bindPath(socketPath);
    std::vector<std::unique_ptr<Child>> children;
    const LinuxPeerInspector inspector;

    ~PeerInspectorTest() override
    {
        children.clear();
        if (listenFd >= 0) ::close(listenFd);
        fs::remove_all(folder);
    }

    std::string installCopy(const std::string& name, const std::string& from, bool changed = false)
    {
        const std::string path = folder + "/" + name;
        fs::copy_file(from, path, fs::copy_options::overwrite_existing);
        if (changed) std::ofstream(path, std::ios::app) << "rebuilt";
        fs::permissions(path, fs::perms(0755));
        return path;
    }

    // The helper's end of a connection from a child now running `argv` with `environment` (and
    // `input` as its standard input when given). The child is the last of `children`.
    int connectionFrom(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                       int input = -1)
    {
        int ready[2];
        if (listenFd < 0 || ::pipe2(ready, O_CLOEXEC) != 0) return -1;
        children.push_back(std::make_unique<Child>([&] {
            ::close(ready[0]);
            const int fd = connectTo(socketPath);
            if (fd < 0 || ::dup2(fd, peerSocketFd) < 0) return 1;
            const int null = ::open("/dev/null", O_WRONLY); // the loader's complaints about test variables
            if (null >= 0) ::dup2(null, STDERR_FILENO);
            if (input >= 0) ::dup2(input, STDIN_FILENO);
            std::vector<char*> arguments;
            for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
            arguments.push_back(nullptr);
            std::vector<char*> variables;
            for (const auto& variable : environment) variables.push_back(const_cast<char*>(variable.c_str()));
            variables.push_back(nullptr);
            ::execve(arguments[0], arguments.data(), variables.data());
            return 127;
        }));
        ::close(ready[1]);
        char byte = 0;
        [[maybe_unused]] const auto ignored = ::read(ready[0], &byte, 1); // end of file once it ran exec
        ::close(ready[0]);
        pollfd waiting{listenFd, POLLIN, 0};
        if (::poll(&waiting, 1, 30'000) != 1) return -1;
        return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    }

    // A copy of the newest child's end of its connection, so the test can speak for it.
    int clientEnd()
    {
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, children.back()->pid(), 0));
        const int fd = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, peerSocketFd, 0));
        ::close(pidfd);
        return fd;
    }

    std::optional<PeerProcess> lookAt(int fd, const ClientRequirement& requirement)
    {
        const auto peer = inspector.watch(fd);
        return peer ? inspector.look(*peer, requirement) : std::nullopt;
    }

    bool admitted(int fd, const ClientRequirement& requirement)
    {
        const auto process = lookAt(fd, requirement);
        ::close(fd);
        return process && requirement.admits(*process);
    }
};

} // namespace

TEST_F(PeerInspectorTest, AdmitsOnlyThePinnedFileAtThePinnedPlace)
{
    const std::string app = installCopy("Orvalis", "/usr/bin/sleep");
    const auto requirement = ClientRequirement::forFile(app);
    ASSERT_TRUE(requirement);

    EXPECT_TRUE(admitted(connectionFrom({app, "30"}), *requirement));
    // The same bytes elsewhere are a foreign program.
    EXPECT_FALSE(admitted(connectionFrom({"/usr/bin/sleep", "30"}), *requirement));

    // A client started from the pinned file whose file is then replaced.
    const int running = connectionFrom({app, "30"});
    installCopy("Orvalis.new", "/usr/bin/sleep");
    fs::rename(folder + "/Orvalis.new", app);
    EXPECT_FALSE(admitted(running, *requirement));

    // A rebuilt app at the pinned place.
    installCopy("Orvalis.new", "/usr/bin/sleep", true);
    fs::rename(folder + "/Orvalis.new", app);
    EXPECT_FALSE(admitted(connectionFrom({app, "30"}), *requirement));
}

TEST_F(PeerInspectorTest, RefusesAHugeExecutableWithoutReadingIt)
{
    const std::string app = installCopy("Orvalis", "/usr/bin/sleep");
    const auto requirement = ClientRequirement::forFile(app);
    ASSERT_TRUE(requirement);
    // Sparse: 8 GiB that take no room, and would take minutes to digest.
    constexpr off_t huge = off_t(8) << 30;
    const std::string elsewhere = installCopy("huge", "/usr/bin/sleep");
    ASSERT_EQ(::truncate(elsewhere.c_str(), huge), 0);
    const std::string replacement = installCopy("Orvalis.new", "/usr/bin/sleep");
    ASSERT_EQ(::truncate(replacement.c_str(), huge), 0);

    for (const bool atThePinnedPath : {false, true}) {
        SCOPED_TRACE(atThePinnedPath ? "at the pinned path" : "elsewhere");
        if (atThePinnedPath) fs::rename(replacement, app);
        const int fd = connectionFrom({atThePinnedPath ? app : elsewhere, "30"});
        ASSERT_GE(fd, 0);
        const std::uint64_t before = bytesReadSoFar();
        EXPECT_FALSE(admitted(fd, *requirement));
        EXPECT_LT(bytesReadSoFar() - before, 64u * 1024);
    }
}

TEST_F(PeerInspectorTest, RefusesAPeerThatLoadsOtherCodeOrIsTraced)
{
    const std::string app = installCopy("Orvalis", "/usr/bin/sleep");
    const auto requirement = ClientRequirement::forFile(app);
    ASSERT_TRUE(requirement);
    const struct {
        std::vector<std::string> environment;
        bool admitted;
    } cases[] = {
        {{"HOME=/", "LANG=C"}, true},
        {{"NOT_LD_PRELOAD=/x.so", "XLD_AUDIT=/x.so"}, true},
        {{"HOME=/", "LD_PRELOAD=/nonexistent/inject.so"}, false},
        {{"LD_AUDIT=/nonexistent/audit.so"}, false},
        {{"HOME=/", "LD_LIBRARY_PATH=/nonexistent", "LANG=C"}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.environment.back());
        EXPECT_EQ(admitted(connectionFrom({app, "30"}, test.environment), *requirement), test.admitted);
    }

    const int fd = connectionFrom({app, "30"});
    const auto before = lookAt(fd, *requirement);
    ASSERT_TRUE(before);
    EXPECT_TRUE(requirement->admits(*before));
    ASSERT_EQ(::ptrace(PTRACE_SEIZE, children.back()->pid(), nullptr, nullptr), 0);
    EXPECT_FALSE(admitted(fd, *requirement));
}

// The listener with the kernel's view of real peers: a peer is served only while the process
// that connected still runs the app it was admitted as.
TEST_F(PeerInspectorTest, ServesAPeerOnlyWhileItRunsTheAppItWasAdmittedAs)
{
    // The app here is a shell, so that the test can make it run another program.
    const std::string app = installCopy("Orvalis", resolved("/bin/sh"));
    const auto requirement = ClientRequirement::forFile(app);
    ASSERT_TRUE(requirement);
    const EveryPidReader reader;
    HelperListener listener(-1, requirement, inspector, HelperClock::system(), reader);

    // A peer that runs another program after its first request.
    int go[2];
    ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    ASSERT_TRUE(listener.shouldAcceptNewConnection(
        connectionFrom({app, "-c", "read line; exec /usr/bin/sleep 30"}, {}, go[0])));
    ::close(go[0]);
    const pid_t execing = children.back()->pid();
    const int execingClient = clientEnd();
    ASSERT_GE(execingClient, 0);
    ASSERT_TRUE(sendRequest(execingClient, {1}));
    EXPECT_TRUE(awaitReply(listener, execingClient));
    ASSERT_EQ(::write(go[1], "\n", 1), 1);
    ::close(go[1]);
    const std::string exe = "/proc/" + std::to_string(execing) + "/exe";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (resolved(exe) != resolved("/usr/bin/sleep") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(resolved(exe), resolved("/usr/bin/sleep"));
    ASSERT_TRUE(sendRequest(execingClient, {2}));
    EXPECT_TRUE(closedByHelper(listener, execingClient)); // unanswered
    ::close(execingClient);

    // A peer that ends while another process keeps its socket: closed without a request.
    int hold[2];
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    ASSERT_TRUE(listener.shouldAcceptNewConnection(connectionFrom({app, "-c", "read line"}, {}, hold[0])));
    ::close(hold[0]);
    const int endingClient = clientEnd();
    ASSERT_GE(endingClient, 0);
    ASSERT_TRUE(sendRequest(endingClient, {3}));
    EXPECT_TRUE(awaitReply(listener, endingClient));
    ::kill(children.back()->pid(), SIGKILL);
    children.back()->wait(30'000);
    EXPECT_TRUE(closedByHelper(listener, endingClient));
    EXPECT_EQ(listener.connectionCount(), 0u);
    ::close(endingClient);
    ::close(hold[1]);
}
