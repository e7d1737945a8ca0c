/*
 * Runs DevServerScanner and stop() against real processes with LinuxProcessSource and
 * LinuxProcessControl. ListeningChild forks a child that enters a folder, listens on a
 * kernel-chosen loopback port and sends that port back through a pipe. RecordingControl forwards
 * to the real control and records each signal its handles send. The tests check the scanned port,
 * names and start, and that a mismatched start gets no signal. They also check that a server
 * quitting on SIGTERM gets no SIGKILL, that one ignoring it is killed after the delay, and that
 * another user's process survives.
 */
#include "app/Core/DevServers/DevServerScanner.h"

#include "platform/linux/process/LinuxProcessControl.h"
#include "platform/linux/process/LinuxProcessSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvalis {
namespace {

// A forked child that listens on a loopback port from `directory`, optionally ignoring
// SIGTERM. The child makes only plain system calls before it waits, so forking from a test
// with threads is safe. Killed and reaped at the end of the test.
class ListeningChild {
public:
    ListeningChild(const QString& directory, bool ignoreTerm, std::optional<uid_t> user = std::nullopt)
    {
        // If the pipe cannot be made, pid stays -1 and port 0, which each test's ASSERT_GT on port
        // catches.
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return;
        const QByteArray path = QFile::encodeName(directory);
        pid = ::fork();
        if (pid == 0) {
            ::close(pipeEnds[0]);
            if (ignoreTerm) ::signal(SIGTERM, SIG_IGN);
            // Exit codes 2, 3 and 4 tell which step of the child failed.
            if (user && ::setuid(*user) != 0) ::_exit(2);
            const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            // The zeroed port lets the kernel pick a free one, which getsockname then reads back.
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (::chdir(path.constData()) != 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0
                || ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                ::_exit(3);
            const uint16_t port = ntohs(address.sin_port);
            if (::write(pipeEnds[1], &port, sizeof port) != sizeof port) ::_exit(4);
            // The child waits until a signal ends it.
            for (;;) ::pause();
        }
        ::close(pipeEnds[1]);
        uint16_t value = 0;
        // The read blocks until the child writes or exits; a short read leaves port at 0.
        if (pid > 0 && ::read(pipeEnds[0], &value, sizeof value) == sizeof value) port = value;
        ::close(pipeEnds[0]);
    }
    ~ListeningChild()
    {
        // Only a child not yet reaped is killed, so a pid already freed by waitForExit is not
        // signalled.
        if (pid <= 0) return;
        if (!reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Waits up to `milliseconds` for the child to end; its wait status, or -1 while it runs.
    int waitForExit(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            int status = 0;
            // WNOHANG polls without blocking, every 20 ms until the deadline; at least one check
            // runs even for 0 ms.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return status;
            }
            ::usleep(20'000);
        } while (timer.elapsed() < milliseconds);
        return -1;
    }

    pid_t pid = -1;
    int port = 0;
    bool reaped = false;
};

// Wraps the system's control and records what went through each handle.
class RecordingControl final : public ProcessControl {
public:
    bool signal(qint32 pid, quint64 start, int sig) override { return real.signal(pid, start, sig); }
    bool terminateApplication(const RunningApplication& application, bool force) override
    {
        return real.terminateApplication(application, force);
    }
    std::unique_ptr<ProcessHandle> hold(qint32 pid, quint64 start, bool own) override
    {
        class Recorded final : public ProcessHandle {
        public:
            Recorded(RecordingControl& owner, std::unique_ptr<ProcessHandle> inner) : owner_(owner), inner_(std::move(inner)) {}
            bool signal(int sig) override
            {
                const bool sent = inner_->signal(sig);
                // The lock guards sent because a delayed kill can signal from another thread.
                const std::lock_guard lock(owner_.mutex);
                if (sent) owner_.sent.push_back(sig);
                return sent;
            }
            bool isRunning() override { return inner_->isRunning(); }

        private:
            RecordingControl& owner_;
            std::unique_ptr<ProcessHandle> inner_;
        };
        std::unique_ptr<ProcessHandle> inner = real.hold(pid, start, own);
        // A failed hold passes through as null, so stop sees what the real control gives.
        if (!inner) return nullptr;
        return std::make_unique<Recorded>(*this, std::move(inner));
    }
    std::vector<int> received()
    {
        const std::lock_guard lock(mutex);
        return sent;
    }

    LinuxProcessControl real;
    std::mutex mutex;
    std::vector<int> sent;
};

class LiveDevServers : public ::testing::Test {
protected:
    LiveDevServers()
    {
        // A child in repo/packages/site/src should be named site in project repo.
        QDir().mkpath(home + "/repo/.git");
        QDir().mkpath(home + "/repo/packages/site/src");
        QFile(home + "/repo/packages/site/package.json").open(QIODevice::WriteOnly);
    }
    std::optional<DevServer> scanFor(qint32 pid)
    {
        // Empty usages and parents; listeners, folders and starts come from the live system.
        for (const DevProject& project : scanner.scan({}, {}))
            for (const DevServer& server : project.servers)
                if (server.pid == pid) return server;
        return std::nullopt;
    }

    QTemporaryDir folder;
    QString home = QFileInfo(folder.path()).canonicalFilePath();
    LinuxProcessSource source;
    // No OwnerRules and the system clock.
    DevServerScanner scanner{source, nullptr, Clock::system(), home};
};

TEST_F(LiveDevServers, FindsARealListenerWithItsPortProjectAndStart)
{
    ListeningChild child(home + "/repo/packages/site/src", false);
    ASSERT_GT(child.port, 0);
    const std::optional<DevServer> server = scanFor(child.pid);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->ports, QList<int>{child.port});
    EXPECT_EQ(server->name, "site");
    EXPECT_EQ(server->project, "repo");
    EXPECT_EQ(server->directory, home + "/repo/packages/site");
    // value_or(1) keeps a failed start read from matching a zero token.
    EXPECT_EQ(server->startToken, source.startTime(child.pid).value_or(1));
    EXPECT_NEAR(server->startedAt.secondsSince1970, double(QDateTime::currentSecsSinceEpoch()), 120.0);
    EXPECT_EQ(scanner.portsByPID().value(child.pid), QList<int>{child.port});

    // The same listener from a folder outside the home is no dev server.
    ListeningChild outside(QDir::tempPath(), false);
    ASSERT_GT(outside.port, 0);
    EXPECT_FALSE(scanFor(outside.pid));
}

TEST_F(LiveDevServers, StopSendsNothingToAnotherIdentityAndNoKillToAServerThatQuits)
{
    ListeningChild child(home + "/repo", false);
    ASSERT_GT(child.port, 0);
    const std::optional<DevServer> server = scanFor(child.pid);
    ASSERT_TRUE(server);
    RecordingControl control;
    std::function<void()> killCheck;
    // Keeps the kill check so it can be run after the child has exited.
    const auto later = [&](std::chrono::milliseconds, std::function<void()> task) { killCheck = std::move(task); };

    DevServer other = *server;
    other.startToken += 1;
    EXPECT_EQ(DevServerScanner::stop(other, control, later), DevServerScanner::StopResult::gone);
    // No exit within 200 ms shows nothing reached the child.
    EXPECT_EQ(child.waitForExit(200), -1);

    EXPECT_EQ(DevServerScanner::stop(*server, control, later), DevServerScanner::StopResult::signalled);
    const int status = child.waitForExit(5000);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    ASSERT_TRUE(killCheck);
    // Run after the child is reaped, the check must not send SIGKILL, so only SIGTERM is recorded.
    killCheck();
    EXPECT_EQ(control.received(), std::vector<int>{SIGTERM});
    // Gone and reaped: a second stop finds nobody.
    EXPECT_EQ(DevServerScanner::stop(*server, control, later), DevServerScanner::StopResult::gone);
}

TEST_F(LiveDevServers, AServerThatIgnoresTermIsKilledAfterTheDelay)
{
    ListeningChild child(home + "/repo", true);
    ASSERT_GT(child.port, 0);
    const std::optional<DevServer> server = scanFor(child.pid);
    ASSERT_TRUE(server);
    // Outlives the test: the delayed kill runs on a thread of its own.
    static RecordingControl control;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(DevServerScanner::stop(*server, control), DevServerScanner::StopResult::signalled);
    EXPECT_LT(timer.elapsed(), 1000); // returns at once
    // Still alive 2.5 s after SIGTERM, then killed within 4 s more; at least 2.9 s in all, in line
    // with the 3000 ms delay.
    EXPECT_EQ(child.waitForExit(2500), -1);
    const int status = child.waitForExit(4000);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_GE(timer.elapsed(), 2900);
    // Polls up to 1 s for the kill thread to record SIGKILL.
    for (int i = 0; i < 50 && control.received().size() < 2; ++i) ::usleep(20'000);
    EXPECT_EQ(control.received(), (std::vector<int>{SIGTERM, SIGKILL}));
}

TEST_F(LiveDevServers, AnotherUsersProcessIsNeverSignalled)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
    // The child runs under another user id, outside the home; the server is built by hand with its
    // real start token.
    ListeningChild child(QDir::tempPath(), false, uid_t(65534));
    ASSERT_GT(child.port, 0);
    DevServer server;
    server.pid = child.pid;
    server.startToken = source.startTime(child.pid).value_or(0);
    ASSERT_NE(server.startToken, 0u);
    LinuxProcessControl control;
    // stop reports gone, and the child is still running 200 ms later.
    EXPECT_EQ(DevServerScanner::stop(server, control, [](auto, auto) {}),
              DevServerScanner::StopResult::gone);
    EXPECT_EQ(child.waitForExit(200), -1);
}

} // namespace
} // namespace orvalis
