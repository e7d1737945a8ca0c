// A log line without a line feed must not grow the reader's memory with the file.
#include "AIUsageLogTree.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace orvalis {
namespace {

long peakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(AIUsageScannerSlow, ATenGigabyteLineWithoutALineFeedKeepsMemoryBounded)
{
    test::LogTree tree;
    const QString path = tree.claude("-a-shop/sparse.jsonl");
    test::LogTree::write(path, R"({"type":"assistant","usage":{)");
    QFile file(path);
    ASSERT_TRUE(file.resize(qint64(10) << 30)); // a hole: zeros without a single line feed
    file.close();

    auto scanner = tree.scanner();
    const long before = peakResidentKilobytes();
    const AIScanStats stats = scanner->refresh(tree.now);
    const long grownMegabytes = (peakResidentKilobytes() - before) / 1024;
    EXPECT_EQ(stats.records, 0);
    EXPECT_EQ(stats.bytes, qint64(10) << 30);
    // At most the 64 MiB kept of one line, with room for the allocator's own doubling.
    EXPECT_LT(grownMegabytes, 512);

    // The line ends: the reader drops it and carries on after it.
    test::LogTree::write(path, "\n" + test::ClaudeLine{.timestamp = tree.stamp}.json() + "\n", true);
    EXPECT_EQ(scanner->refresh(tree.now).records, 1);
}

} // namespace
} // namespace orvalis
