#include "platform/linux/audio/StreamRestoreFile.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(StreamRestoreFileTests, KeepsOnlyWellFormedLines)
{
    const std::vector<ChangedStream> streams = {{7, 1234, false, {65536, 65536}}, {9, 55, true, {30000}}};
    EXPECT_EQ(StreamRestoreFile::decode(StreamRestoreFile::encode(streams)), streams);

    const QByteArray damaged = "7 1234 0 65536 65536\n"
                               "8 0 0 65536\n"           // no pid
                               "9 55 2 65536\n"          // mute neither 0 nor 1
                               "10 55 0\n"               // no volume
                               "11 55 0 99999999999\n"   // volume out of range
                               "12 -3 0 65536\n"         // negative pid
                               "x 55 0 65536\n"
                               "13 55 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33\n";
    EXPECT_EQ(StreamRestoreFile::decode(damaged), (std::vector<ChangedStream>{{7, 1234, false, {65536, 65536}}}));
}

TEST(StreamRestoreFileTests, AnEmptyListRemovesTheFile)
{
    const StreamRestoreFile file(test::temporaryHome() + QStringLiteral("/run-orvalis"));
    file.write({{1, 2, false, {100}}});
    EXPECT_EQ(file.read().size(), 1u);
    file.write({});
    EXPECT_TRUE(file.read().empty());
    EXPECT_FALSE(QFile::exists(file.path()));
}

} // namespace
} // namespace orvalis
