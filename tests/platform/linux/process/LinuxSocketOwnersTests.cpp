#include "platform/linux/process/LinuxSocketOwners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace orvalis {
namespace {

// A /proc of processes whose descriptors are links to sockets, as the kernel shows them.
class SocketTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        procFd = ::open(QFile::encodeName(root.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(procFd, 0);
    }
    void TearDown() override { ::close(procFd); }

    void hold(std::int32_t pid, std::uint64_t inode)
    {
        const QString folder = root.filePath(QStringLiteral("%1/fd").arg(pid));
        QDir().mkpath(folder);
        const QString link = folder + QStringLiteral("/%1").arg(++descriptors);
        ASSERT_EQ(::symlink(QStringLiteral("socket:[%1]").arg(inode).toUtf8().constData(), QFile::encodeName(link).constData()), 0);
    }

    QTemporaryDir root;
    int procFd = -1;
    int descriptors = 0; // names of the links, unique across processes
};

constexpr std::int32_t self = 10;

TEST_F(SocketTable, SearchesOnlyWhenAskedAndNeverThisAppsOwnDescriptors)
{
    hold(self, 1); // held here only
    hold(self, 2); // held here and by a child
    hold(20, 2);
    hold(30, 3);
    LinuxSocketOwners owners(procFd, self);
    const QList<std::int32_t> pids{self, 20, 30};

    EXPECT_TRUE(owners.resolve({1, 2, 3}, pids, false).isEmpty());
    const QHash<std::uint64_t, std::int32_t> placed = owners.resolve({1, 2, 3}, pids, true);
    EXPECT_EQ(placed, (QHash<std::uint64_t, std::int32_t>{{2, 20}, {3, 30}}));
    // Known owners stay known without a search, while their process and socket live.
    EXPECT_EQ(owners.resolve({1, 2, 3}, {self, 20}, false), (QHash<std::uint64_t, std::int32_t>{{2, 20}}));
}

TEST_F(SocketTable, ASocketSearchedForInVainIsNotSearchedForAgainWhileItLives)
{
    LinuxSocketOwners owners(procFd, self);
    EXPECT_TRUE(owners.resolve({7}, {20}, true).isEmpty());
    hold(20, 7); // not found before (another user's, say), readable now
    EXPECT_TRUE(owners.resolve({7}, {20}, true).isEmpty());
    // Gone and back is another socket with the same number: searched again.
    owners.resolve({}, {20}, true);
    EXPECT_EQ(owners.resolve({7}, {20}, true).value(7), 20);
}

} // namespace
} // namespace orvalis
