#include "platform/linux/machine/KeptFile.h"

#include "FixtureTree.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(KeptFile, ReadsTheWholeFileAsItIsNowEachTime)
{
    ScratchTree tree;
    KeptFile file(tree.root() + QStringLiteral("/proc/meminfo"));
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

    KeptFile capped(tree.root() + QStringLiteral("/proc/meminfo"), 8);
    EXPECT_EQ(capped.read(), QByteArrayView("MemTotal"));
}

} // namespace
} // namespace orvalis
