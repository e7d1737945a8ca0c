// The client against the real helper program, started on a socket of its own.
#include "app/Core/PrivilegedHelper/PrivilegedHelper.h"

#include "Helper/Shared/Rusage/LinuxUsageReader.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/helperclient/FakeHelperRegistry.h"
#include "platform/linux/helperclient/UnixHelperConnection.h"
#include "tests/Helper/RootOnlyCopy.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvalis {
namespace {

using namespace std::chrono_literals;

const std::string kHelperProgram = ORVALIS_BINARY_DIR "/Helper/com.tolvanero.Orvalis.Helper";

std::string thisProgram()
{
    char path[PATH_MAX];
    return ::realpath("/proc/self/exe", path) ? std::string(path) : std::string();
}

pid_t spawn(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// A process of another account that waits to be killed. It lets go of the test's output, so a
// failed assertion that leaves it running cannot keep the test runner waiting on the pipe.
pid_t idleAsNobody()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) ::pause();
        ::_exit(1);
    }
    return pid;
}

void stop(pid_t pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Children of one test, killed and reaped however the test ends.
struct Children {
    std::vector<pid_t> pids;
    pid_t keep(pid_t pid)
    {
        if (pid > 0) pids.push_back(pid);
        return pid;
    }
    void stopNow(pid_t pid)
    {
        stop(pid);
        std::erase(pids, pid);
    }
    ~Children()
    {
        for (pid_t pid : pids) stop(pid);
    }
};

// Generous: a sanitizer build of the helper starts slowly on a loaded machine.
bool waitForSocket(const std::string& path)
{
    for (int turn = 0; turn < 1500; ++turn) {
        struct stat info{};
        if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(HelperProgram, AnswersForAnotherAccountsProcessAndIsLeftAloneFor30SecondsAfterItWentAway)
{
    // Fails rather than skips: without root or the program this test proves nothing.
    ASSERT_EQ(::geteuid(), 0u) << "the helper runs as root; run the tests as root";
    ASSERT_EQ(::access(kHelperProgram.c_str(), X_OK), 0) << "no helper program at " << kHelperProgram;
    if (test::ranFromRootOnlyCopy()) return;

    QTemporaryDir folder;
    const std::string socketPath = folder.filePath(QStringLiteral("helper.sock")).toStdString();
    Children children;
    const pid_t helperPid = children.keep(spawn({kHelperProgram, "--socket", socketPath, "--app", thisProgram()}));
    ASSERT_GT(helperPid, 0);
    const pid_t other = children.keep(idleAsNobody());
    ASSERT_TRUE(waitForSocket(socketPath));

    FakeClock clock;
    FakeHelperRegistry registry;
    registry.current = HelperServiceStatus::enabled;
    UnixHelperTransport transport(socketPath);
    PrivilegedHelper client(registry, transport, clock);

    // The first request waits for the helper to digest this (large, sanitized) program.
    const RusageMap usage = client.rusage({other, -5, ::getpid()}, 120s);
    const auto expected = LinuxUsageReader().sample(other);
    ASSERT_TRUE(expected);
    ASSERT_TRUE(usage.contains(other));
    EXPECT_EQ(usage.at(other).start, expected->start);
    EXPECT_TRUE(usage.contains(::getpid()));
    EXPECT_FALSE(usage.contains(-5));

    children.stopNow(helperPid);
    EXPECT_TRUE(client.rusage({other}, 1s).empty()); // nobody listens: the error starts a back-off

    ::unlink(socketPath.c_str());
    ASSERT_GT(children.keep(spawn({kHelperProgram, "--socket", socketPath, "--app", thisProgram()})), 0);
    ASSERT_TRUE(waitForSocket(socketPath));
    clock.advance(29.9);
    EXPECT_TRUE(client.rusage({other}, 10s).empty());
    clock.advance(0.1);
    EXPECT_TRUE(client.rusage({other}, 120s).contains(other));
}

} // namespace
} // namespace orvalis
