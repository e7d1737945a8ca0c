#include "platform/linux/process/LinuxProcessControl.h"
#include "platform/linux/process/LinuxProcessSource.h"
#include "platform/linux/process/LinuxSocketDiag.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvalis {
namespace {

// A sleeping child in a folder of its own, stopped at the end of the test.
class SleepingChild {
public:
    SleepingChild()
    {
        process.setWorkingDirectory(folder.path());
        process.start("/bin/sleep", {"30"});
        process.waitForStarted();
    }
    ~SleepingChild()
    {
        process.kill();
        process.waitForFinished();
    }
    qint32 pid() const { return qint32(process.processId()); }

    QTemporaryDir folder;
    QProcess process;
};

TEST(LiveProcesses, ReadsARealChildBack)
{
    SleepingChild child;
    ASSERT_GT(child.pid(), 0);
    LinuxProcessSource source;
    EXPECT_TRUE(source.allPIDs().contains(child.pid()));
    const ProcessReading reading = source.read(child.pid());
    EXPECT_EQ(reading.comm, "sleep");
    EXPECT_EQ(reading.ppid, qint32(getpid()));
    ASSERT_TRUE(reading.usage.has_value());
    EXPECT_GT(reading.usage->footprint, 0u);
    EXPECT_EQ(reading.startTime, reading.usage->start);
    EXPECT_EQ(source.startTime(child.pid()), reading.startTime);
    EXPECT_EQ(source.path(child.pid()), QFileInfo("/bin/sleep").canonicalFilePath());
    EXPECT_EQ(source.workingDirectory(child.pid()), QFileInfo(child.folder.path()).canonicalFilePath());
    // Started moments ago, on the wall clock too.
    const double started = source.startSecondsSince1970(child.pid()).value_or(0);
    EXPECT_NEAR(started, double(QDateTime::currentSecsSinceEpoch()), 120.0);
}

TEST(LiveProcesses, SignalsOnlyTheProcessWithTheExpectedStartTime)
{
    SleepingChild child;
    LinuxProcessSource source;
    const std::optional<quint64> start = source.startTime(child.pid());
    ASSERT_TRUE(start.has_value());
    LinuxProcessControl control;

    EXPECT_FALSE(control.signal(child.pid(), *start + 1, SIGTERM));
    EXPECT_FALSE(child.process.waitForFinished(200));
    for (const qint32 pid : {0, -1, 1, qint32(getpid())}) EXPECT_FALSE(control.signal(pid, *start, 0)) << pid;

    EXPECT_TRUE(control.signal(child.pid(), *start, SIGTERM));
    EXPECT_TRUE(child.process.waitForFinished(5000));
    EXPECT_EQ(child.process.exitStatus(), QProcess::CrashExit);
}

// Sends `count` bytes and reads them on the other end.
void exchange(int from, int to, size_t count)
{
    std::string data(count, 'x');
    size_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::send(from, data.data() + sent, count - sent, 0);
        ASSERT_GT(n, 0);
        sent += size_t(n);
    }
    size_t received = 0;
    char buffer[4096];
    while (received < count) {
        const ssize_t n = ::recv(to, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        received += size_t(n);
    }
}

TEST(SocketDiag, LoopbackPeersAreTold)
{
    const auto v4 = [](const char* text) {
        std::uint32_t address[4]{};
        ::inet_pton(AF_INET, text, &address[0]);
        return isLoopbackPeer(AF_INET, address);
    };
    const auto v6 = [](const char* text) {
        std::uint32_t address[4]{};
        ::inet_pton(AF_INET6, text, address);
        return isLoopbackPeer(AF_INET6, address);
    };
    EXPECT_TRUE(v4("127.0.0.1"));
    EXPECT_TRUE(v4("127.4.5.6"));
    EXPECT_FALSE(v4("128.0.0.1"));
    EXPECT_FALSE(v4("10.0.0.127"));
    EXPECT_TRUE(v6("::1"));
    EXPECT_TRUE(v6("::ffff:127.0.0.1"));
    EXPECT_FALSE(v6("::ffff:8.8.8.8"));
    EXPECT_FALSE(v6("::"));
    EXPECT_FALSE(v6("2001:db8::1"));
    EXPECT_FALSE(v6("fe80::1"));
}

// A child that holds copies of every descriptor open here, until the test ends.
class HoldingChild {
public:
    HoldingChild()
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;) ::pause();
        }
    }
    ~HoldingChild()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    qint32 pid() const { return qint32(pid_); }

private:
    pid_t pid_ = -1;
};

// A listening socket on loopback (IPv4 or IPv6) and its port; -1 and 0 when it cannot be made.
std::pair<int, int> listenOnLoopback(int family)
{
    const int listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof v4;
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        length = sizeof v6;
    }
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return {-1, 0};
    }
    const int port = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port)
                                       : ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
    return {listener, port};
}

// The sockets live in this process and in a child that holds copies of them: they are counted
// for the child, since this app never searches its own descriptors.
// Both ends of a loopback TCP connection to `listener`; -1 for an end that failed.
std::pair<int, int> connectOnLoopback(int listener, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (client >= 0) ::close(client);
        return {-1, -1};
    }
    return {client, ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)};
}

TEST(LiveProcesses, TcpTrafficAndListenersAreCountedForTheirHolderButNeverForThisApp)
{
    const auto [listener, port] = listenOnLoopback(AF_INET);
    ASSERT_GE(listener, 0);
    const auto [listener6, port6] = listenOnLoopback(AF_INET6); // absent without IPv6
    const auto [client, server] = connectOnLoopback(listener, port);
    ASSERT_GE(client, 0);
    ASSERT_GE(server, 0);

    const HoldingChild holder;
    const qint32 self = qint32(getpid());
    LinuxProcessSource source;
    const NetworkBytes before = source.networkCounters(true).value(holder.pid());
    exchange(client, server, 50'000);
    exchange(server, client, 20'000);
    const QHash<qint32, NetworkBytes> counted = source.networkCounters(true);
    const NetworkBytes after = counted.value(holder.pid());
    EXPECT_FALSE(counted.contains(self));
    // Both ends are held there, over loopback: the holder is placed, but like the machine's
    // figure, which counts no loopback interface, its bytes leave that traffic out.
    EXPECT_TRUE(counted.contains(holder.pid()));
    EXPECT_EQ(after.in, before.in);
    EXPECT_EQ(after.out, before.out);
    // Without traffic since, the counters hold (whether or not the machine's TCP was quiet).
    const NetworkBytes quiet = source.networkCounters(true).value(holder.pid());
    EXPECT_EQ(quiet.in, after.in);
    EXPECT_EQ(quiet.out, after.out);

    const QHash<qint32, QList<int>> ports = source.listeningPorts();
    EXPECT_TRUE(ports.value(holder.pid()).contains(port));
    if (listener6 >= 0) {
        EXPECT_TRUE(ports.value(holder.pid()).contains(port6));
    }
    EXPECT_FALSE(ports.contains(self));

    for (const int fd : {server, client, listener, listener6})
        if (fd >= 0) ::close(fd);
}

// Without the search, sockets no earlier pass placed go uncounted; once searched they are
// counted whether or not later passes search.
TEST(LiveProcesses, NewSocketsArePlacedOnlyWhenTheSearchIsAsked)
{
    const auto [listener, port] = listenOnLoopback(AF_INET);
    ASSERT_GE(listener, 0);
    const auto [client, server] = connectOnLoopback(listener, port);
    ASSERT_GE(client, 0);
    ASSERT_GE(server, 0);
    const HoldingChild holder;
    LinuxProcessSource source;

    exchange(client, server, 10'000);
    EXPECT_FALSE(source.networkCounters(false).contains(holder.pid()));
    EXPECT_TRUE(source.networkCounters(true).contains(holder.pid()));
    exchange(client, server, 10'000);
    EXPECT_TRUE(source.networkCounters(false).contains(holder.pid()));

    for (const int fd : {server, client, listener}) ::close(fd);
}

TEST(LiveProcesses, AListenerStartedAfterThePassListingIsStillPlaced)
{
    LinuxProcessSource source;
    source.allPIDs(); // the pass's listing, taken before the child exists
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listener, 1) == 0
            && ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        (void)!::write(ready[1], &port, sizeof port);
        for (;;) ::pause();
    }
    int port = 0;
    ASSERT_EQ(::read(ready[0], &port, sizeof port), ssize_t(sizeof port));
    const QList<int> ports = source.listeningPorts().value(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_GT(port, 0);
    EXPECT_TRUE(ports.contains(port));
}

} // namespace
} // namespace orvalis
