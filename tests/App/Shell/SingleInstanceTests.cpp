#include "app/App/Shell/SingleInstance.h"
#include "app/App/Shell/SingleInstanceFolder.h"

#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace orvalis {
namespace {

class SingleInstanceTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path(); }
};

// A blocking connection that sends nothing, as a local user holding the socket would.
int holdConnection(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the app has closed its end of `fd`.
bool closedByTheApp(int fd)
{
    pollfd watch{fd, POLLIN, 0};
    char byte;
    return ::poll(&watch, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsToTheRunningOne)
{
    SingleInstance running(folder());
    ASSERT_TRUE(running.listen());
    // Only the user may connect.
    EXPECT_EQ(QFileInfo(running.socketPath()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());

    QSignalSpy received(&running, &SingleInstance::received);
    const QStringList links{QStringLiteral("orvalis://page/cpu"), QStringLiteral("orvalis://page/ünïcode"), QString()};
    // The later start blocks while it waits for the answer, so it runs beside the event loop.
    std::atomic<int> role = -1;
    std::thread later([&] { role = int(SingleInstance(folder()).claim(links, 5000)); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    later.join();
    EXPECT_EQ(role, int(SingleInstance::Role::handedOver));
    EXPECT_EQ(received.at(0).at(0).toStringList(), links);

    // A plain relaunch forwards nothing, and that arrives too.
    std::thread relaunch([&] { SingleInstance(folder()).forward({}); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, 5000));
    relaunch.join();
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST_F(SingleInstanceTest, TheLockDecidesWhoRunsAndALeftoverSocketIsReplaced)
{
    EXPECT_FALSE(SingleInstance(folder()).forward({QStringLiteral("x")}, 200));
    {
        SingleInstance crashed(folder());
        ASSERT_TRUE(crashed.listen());
    }
    // A file left behind at the socket's path must not keep the next run from listening.
    QFile leftover(SingleInstance(folder()).socketPath());
    if (!leftover.exists()) {
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.close();
    }
    SingleInstance next(folder());
    EXPECT_EQ(next.claim({}, 1000), SingleInstance::Role::first);
    QSignalSpy received(&next, &SingleInstance::received);
    SingleInstance second(folder());
    EXPECT_FALSE(second.listen()) << "one instance answers; a second listener would steal its starts";
    // A connection that sends nothing (a probe) is no start.
    const int probe = holdConnection(next.socketPath());
    ASSERT_GE(probe, 0);
    ::close(probe);
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 0);
}

TEST_F(SingleInstanceTest, CapsWhatArrives)
{
    SingleInstance running(folder());
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::received);

    QStringList many;
    for (int i = 0; i < 40; ++i) many.append(QStringLiteral("orvalis://page/cpu"));
    std::thread later([&] { SingleInstance(folder()).forward(many); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    later.join();
    EXPECT_EQ(received.at(0).at(0).toStringList().size(), SingleInstance::maximumArguments);

    // A flood is dropped whole rather than acted on, and the connection is closed.
    const int flood = holdConnection(running.socketPath());
    ASSERT_GE(flood, 0);
    std::thread writer([&] {
        const QByteArray bytes = QByteArray("\x01\x01", 2) + QByteArray(SingleInstance::maximumMessageBytes + 10, 'a');
        (void)::send(flood, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return running.openConnections() == 0; }, 5000));
    writer.join();
    ::close(flood);
    EXPECT_EQ(received.count(), 1);
}

TEST_F(SingleInstanceTest, HeldConnectionsAreCappedAndTimedOut)
{
    // The client ends of the held connections live in this process too.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    constexpr int held = 1100;
    if (limit.rlim_cur < held + 200) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, held + 400);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    ASSERT_GE(limit.rlim_cur, rlim_t(held + 200));

    SingleInstance running(folder());
    running.setConnectionDeadline(60'000); // only the cap stands between the flood and the later start
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::received);

    std::vector<int> connections;
    std::atomic<bool> flooded = false;
    std::thread flood([&] {
        for (int i = 0; i < held; ++i) connections.push_back(holdConnection(running.socketPath()));
        flooded = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return flooded.load(); }, 60'000));
    flood.join();
    EXPECT_EQ(std::count(connections.begin(), connections.end(), -1), 0);
    EXPECT_LE(running.openConnections(), SingleInstance::maximumConnections);

    std::atomic<int> role = -1;
    std::thread later([&] { role = int(SingleInstance(folder()).claim({QStringLiteral("orvalis://page/cpu")}, 10'000)); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 10'000));
    later.join();
    EXPECT_EQ(role, int(SingleInstance::Role::handedOver));
    for (int fd : connections) ::close(fd);

    // A connection that never finishes its message is closed at its deadline.
    running.setConnectionDeadline(100);
    const int silent = holdConnection(running.socketPath());
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedByTheApp(silent); }, 10'000));
    ::close(silent);
}

TEST_F(SingleInstanceTest, AtTheCapOnlyConnectionsThatSentNothingGiveWay)
{
    SingleInstance running(folder());
    running.setConnectionDeadline(60'000);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::received);

    // A start that has sent half its message when a crowd of silent connections arrives.
    const QByteArray message("\x01\x01orvalis://page/cpu\0", 21);
    const int halfway = holdConnection(running.socketPath());
    ASSERT_GE(halfway, 0);
    ASSERT_EQ(::send(halfway, message.constData(), 8, MSG_NOSIGNAL), 8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return running.openConnections() == 1; }, 5000));
    std::vector<int> silent;
    for (int i = 0; i < 6 * SingleInstance::maximumConnections; ++i) silent.push_back(holdConnection(running.socketPath()));
    ASSERT_EQ(std::count(silent.begin(), silent.end(), -1), 0);

    // They push one another out, oldest first, until the newest hold every other place.
    const std::size_t keptAtTheEnd = SingleInstance::maximumConnections - 1;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(silent.begin(), silent.end() - qsizetype(keptAtTheEnd), closedByTheApp);
        },
        30'000));
    EXPECT_FALSE(closedByTheApp(silent.back()));
    EXPECT_EQ(running.openConnections(), SingleInstance::maximumConnections);

    // The start still holds its place and is answered once the rest arrives.
    ASSERT_EQ(::send(halfway, message.constData() + 8, size_t(message.size() - 8), MSG_NOSIGNAL), message.size() - 8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    char answer = 0;
    EXPECT_EQ(::recv(halfway, &answer, 1, 0), 1);
    EXPECT_EQ(answer, '\x06');
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("orvalis://page/cpu")});
    for (int fd : silent) ::close(fd);
    ::close(halfway);
}

TEST(SingleInstancePeer, ThePeersUserIsReadFromTheKernel)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    EXPECT_TRUE(SingleInstance::peerIsUser(pair[0], ::getuid()));
    EXPECT_FALSE(SingleInstance::peerIsUser(pair[0], ::getuid() + 1));
    EXPECT_FALSE(SingleInstance::peerIsUser(-1, ::getuid()));
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(SingleInstanceFolder, OnlyAPrivateFolderOfThisUserIsUsed)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/elsewhere"));

    struct Case {
        const char* name;
        std::function<void(const QString&)> plant;
        bool accepted;
        mode_t mode; // expected afterwards, when accepted
    };
    const QList<Case> cases{
        {"missing", [](const QString&) {}, true, 0700},
        {"link", [&](const QString& p) { QFile::link(root + QStringLiteral("/elsewhere"), p); }, false, 0},
        {"file", [](const QString& p) { QFile f(p); (void)f.open(QIODevice::WriteOnly); }, false, 0},
        {"wide", [](const QString& p) { ::mkdir(QFile::encodeName(p).constData(), 0700); ::chmod(QFile::encodeName(p).constData(), 0777); },
         true, 0700},
    };
    for (const Case& c : cases) {
        const QString path = root + QLatin1Char('/') + QLatin1String(c.name);
        c.plant(path);
        QString reason;
        EXPECT_EQ(SingleInstanceFolder::makePrivate(path, &reason), c.accepted) << c.name << ": " << qPrintable(reason);
        if (c.accepted) {
            struct stat info {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.name;
            EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
        }
    }
    if (::getuid() == 0) {
        // Run as root the test can plant what another user would: a folder of theirs.
        const QString foreign = root + QStringLiteral("/foreign");
        ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(SingleInstanceFolder::makePrivate(foreign));
    }
}

TEST(SingleInstanceFolder, ASquattedFallbackIsPassedOver)
{
    QTemporaryDir dir;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    // Another user got there first with a link to a folder of theirs.
    QDir().mkpath(dir.filePath(QStringLiteral("theirs")));
    QFile::link(dir.filePath(QStringLiteral("theirs")), dir.filePath(QStringLiteral("orvalis-%1").arg(::getuid())));
    const QString chosen = SingleInstanceFolder::choose();
    EXPECT_EQ(chosen, Paths::cacheHome() + QStringLiteral("/Orvalis"));
    EXPECT_TRUE(SingleInstanceFolder::isPrivate(chosen));

    // Without a squatter the temporary folder is used, created private.
    QFile::remove(dir.filePath(QStringLiteral("orvalis-%1").arg(::getuid())));
    EXPECT_EQ(SingleInstanceFolder::choose(), dir.filePath(QStringLiteral("orvalis-%1").arg(::getuid())));

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("theirs"))));
    ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("theirs"))).constData(), 0755);
    EXPECT_NE(SingleInstanceFolder::choose(), dir.filePath(QStringLiteral("theirs"))) << "a runtime folder others can enter is not used";

    if (savedRuntime.isNull()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedTemporary.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", savedTemporary);
}

} // namespace
} // namespace orvalis
