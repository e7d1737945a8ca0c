#include "Helper/Daemon/HelperListener.h"
#include "Helper/Daemon/ListeningSocket.h"
#include "Helper/Shared/Rusage/LinuxUsageReader.h"
#include "Helper/Shared/Wire/HelperWire.h"
#include "tests/Helper/HelperTestSupport.h"
#include "tests/Helper/RootOnlyCopy.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <vector>
#include <unistd.h>

using namespace orvalis;
using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// Forked clients run this test program, so it is the app the helper must pin.
std::string testProgram()
{
    char path[PATH_MAX];
    return ::realpath("/proc/self/exe", path) ? std::string(path) : std::string();
}

struct Folder {
    std::string path = publicTemporaryFolder();
    ~Folder() { fs::remove_all(path); }
};

} // namespace

TEST(HelperProcess, AnUnprivilegedClientReadsAnotherUsersUsageThroughTheHelper)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
    const Folder folder;
    const std::string socketPath = folder.path + "/helper.sock";
    const int listenFd = ListeningSocket::bindPath(socketPath);
    ASSERT_GE(listenFd, 0);

    const Child target(idleAsOtherUser());
    Child client(askAsNobody(socketPath, target.pid()));

    const LinuxUsageReader reader;
    const LinuxPeerInspector inspector;
    const auto requirement = ClientRequirement::forFile(testProgram());
    ASSERT_TRUE(requirement);
    HelperListener listener(listenFd, requirement, inspector, HelperClock::system(), reader);
    std::optional<int> status;
    for (int turn = 0; turn < 1000 && !status; ++turn) {
        listener.runOnce(20);
        status = client.tryWait();
    }
    EXPECT_EQ(status, 0);
}

// The installed program, limited to the capabilities its service unit leaves it, started the way
// the unit starts it or on a socket of its own.
class HelperProgram : public ::testing::Test {
protected:
    // The helper runs as root, and so must the suite: these tests fail rather than skip without it.
    void SetUp() override { ASSERT_EQ(::geteuid(), 0u) << "the real helper runs as root; run the tests as root"; }

    static void expectTool(const char* path)
    {
        ASSERT_TRUE(fs::exists(path)) << path << " is missing (scripts/install-deps installs it)";
    }

    // Runs the helper behind `launcher`, serves one nobody client asking for another user's
    // process, and gives the client's exit status.
    std::optional<int> serveNobody(const std::vector<std::string>& launcher, bool helperBinds)
    {
        const Folder folder;
        const std::string socketPath = folder.path + "/helper.sock";
        std::vector<std::string> argv = launcher;
        if (!helperBinds) argv.insert(argv.end(), {"-l", socketPath});
        argv.push_back(ORVALIS_HELPER_EXECUTABLE);
        if (helperBinds) argv.insert(argv.end(), {"--socket", socketPath});
        argv.insert(argv.end(), {"--app", testProgram()});

        const Child helper(spawn(argv));
        if (!helperBinds) {
            // What SocketMode=0666 does in the unit: every user's app may connect.
            for (int i = 0; i < 3000 && !fs::exists(socketPath); ++i) ::usleep(10'000);
            fs::permissions(socketPath, fs::perms(0666));
        }
        const Child target(idleAsOtherUser());
        Child client(askAsNobody(socketPath, target.pid()));
        // Generous: a sanitizer build of the helper digests this large program before it serves.
        const int status = client.wait(120'000);
        return status < 0 ? std::nullopt : std::optional(status);
    }
};

TEST_F(HelperProgram, ReadsOtherUsersUsageWithOnlyItsTwoCapabilities)
{
    expectTool("/usr/bin/setpriv");
    if (HasFatalFailure() || ranFromRootOnlyCopy()) return;
    EXPECT_EQ(serveNobody({"/usr/bin/setpriv", "--bounding-set=-all,+dac_read_search,+sys_ptrace",
                           "--inh-caps=-all", "--no-new-privs", "--"},
                          true),
              0);
}

TEST_F(HelperProgram, TakesItsSocketFromSocketActivation)
{
    expectTool("/usr/bin/systemd-socket-activate");
    if (HasFatalFailure() || ranFromRootOnlyCopy()) return;
    EXPECT_EQ(serveNobody({"/usr/bin/systemd-socket-activate"}, false), 0);
}

TEST_F(HelperProgram, AFullHouseOfEightAccountsShutsOutNoNinth)
{
    expectTool("/usr/bin/setpriv");
    if (HasFatalFailure() || ranFromRootOnlyCopy()) return;
    const Folder folder;
    const std::string socketPath = folder.path + "/helper.sock";
    const Child helper(spawn({"/usr/bin/setpriv", "--bounding-set=-all,+dac_read_search,+sys_ptrace", "--inh-caps=-all",
                              "--no-new-privs", "--", ORVALIS_HELPER_EXECUTABLE, "--socket", socketPath, "--app",
                              testProgram()}));

    // Eight accounts take every place, four connections each, every one of them answered.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::vector<std::unique_ptr<Child>> accounts;
    constexpr uid_t firstAccount = 42000;
    constexpr int accountsThatFill = int(HelperListener::maxConnections / HelperListener::maxConnectionsPerUser);
    for (int i = 0; i < accountsThatFill; ++i)
        accounts.push_back(std::make_unique<Child>(
            holdAs(firstAccount + uid_t(i), socketPath, int(HelperListener::maxConnectionsPerUser), ready[1])));
    for (int i = 0; i < accountsThatFill; ++i) {
        pollfd watch{ready[0], POLLIN, 0};
        // Generous: a sanitizer build of the helper digests this large program before it serves.
        ASSERT_EQ(::poll(&watch, 1, 120'000), 1);
        char answered = 0;
        ASSERT_EQ(::read(ready[0], &answered, 1), 1);
        EXPECT_EQ(answered, '1');
    }
    ::close(ready[0]);
    ::close(ready[1]);

    // The ninth, the one a full house used to refuse, is served at once.
    Child ninth(holdAs(firstAccount + accountsThatFill, socketPath, 1));
    EXPECT_EQ(ninth.wait(60'000), 0);
}
