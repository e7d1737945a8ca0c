#include "platform/linux/kernelfiles/KeptFile.h"

#include "tests/support/FixtureTree.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(KeptFile, ReadsTheWholeFileAsItIsNowEachTime)
{
    // Files of one record stop at the first read that leaves room in the buffer, files of many
    // read on until a read gives nothing; both must see the whole file.
    for (const KeptFile::Records records : {KeptFile::Records::many, KeptFile::Records::one}) {
        ScratchTree tree;
        KeptFile file(tree.root() + QStringLiteral("/proc/meminfo"), 4 * 1024 * 1024, records);
        EXPECT_FALSE(file.read()); // not there yet: tried again on the next read

        // Longer than the first buffer, then shorter: written in place, as the kernel's files change.
        const QByteArray longText(10'000, 'a');
        tree.write("proc/meminfo", longText);
        auto text = file.read();
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, longText);
        tree.write("proc/meminfo", "MemTotal: 1000 kB\n");
        text = file.read();
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, "MemTotal: 1000 kB\n");
        // Exactly the size of the buffer it has grown to.
        const QByteArray exact(16'384, 'b');
        tree.write("proc/meminfo", exact);
        text = file.read();
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, exact);

        KeptFile capped(tree.root() + QStringLiteral("/proc/meminfo"), 8, records);
        EXPECT_EQ(capped.read(), QByteArrayView("bbbbbbbb"));
    }
}

} // namespace
} // namespace orvalis
