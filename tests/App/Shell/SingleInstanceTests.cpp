#include "app/App/Shell/SingleInstance.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvalis {
namespace {

class SingleInstanceTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("instance")); }
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsToTheRunningOne)
{
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    // Only the user may connect.
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());

    QSignalSpy received(&running, &SingleInstance::received);
    const QStringList links{QStringLiteral("orvalis://page/cpu"), QStringLiteral("orvalis://page/ünïcode")};
    // The later start blocks while it writes, so it runs beside the event loop.
    std::atomic<bool> forwarded = false;
    std::thread later([&] { forwarded = SingleInstance(path()).forward(links); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    later.join();
    EXPECT_TRUE(forwarded);
    EXPECT_EQ(received.at(0).at(0).toStringList(), links);

    // A plain relaunch forwards nothing, and that arrives too.
    std::thread relaunch([&] { SingleInstance(path()).forward({}); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, 5000));
    relaunch.join();
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST_F(SingleInstanceTest, NothingRunningMeansNothingForwardedAndAStaleSocketIsReplaced)
{
    EXPECT_FALSE(SingleInstance(path()).forward({QStringLiteral("x")}, 200));
    {
        SingleInstance crashed(path());
        ASSERT_TRUE(crashed.listen());
    }
    // A file left behind at the path must not keep the next run from listening.
    QFile leftover(path());
    if (!leftover.exists()) {
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.close();
    }
    SingleInstance next(path());
    EXPECT_TRUE(next.listen());
    QSignalSpy received(&next, &SingleInstance::received);
    SingleInstance second(path());
    EXPECT_FALSE(second.listen()) << "one instance answers; a second listener would steal its starts";
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 0) << "checking for a running instance is not a start";
}

TEST_F(SingleInstanceTest, CapsWhatArrives)
{
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::received);

    QStringList many;
    for (int i = 0; i < 40; ++i) many.append(QStringLiteral("orvalis://page/cpu"));
    std::thread later([&] { SingleInstance(path()).forward(many); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    later.join();
    EXPECT_EQ(received.at(0).at(0).toStringList().size(), SingleInstance::maximumArguments);

    // A flood is dropped whole rather than acted on.
    std::thread flood([&] {
        QLocalSocket socket;
        socket.connectToServer(path());
        if (!socket.waitForConnected(2000)) return;
        socket.write('\x01' + QByteArray(SingleInstance::maximumMessageBytes + 10, 'a') + '\0');
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    });
    QTest::qWait(300);
    flood.join();
    QTest::qWait(100);
    EXPECT_EQ(received.count(), 1);
}

} // namespace
} // namespace orvalis
