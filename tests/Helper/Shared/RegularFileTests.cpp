/*
 * Checks that the atomic write replaces a file's contents, replaces a symbolic link standing in
 * the file's place rather than writing through it, and fails when the parent folder is missing,
 * leaving no temporary file behind in any of these cases.
 */
#include "Helper/Shared/Files/RegularFile.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvalis;

namespace {

// Every path lies in the test's temporary home folder.
std::string pathFor(const char* name)
{
    return test::temporaryHome().toStdString() + "/" + name;
}

} // namespace

TEST(RegularFile, AtomicWriteReplacesAndLeavesNoTemporaryFile)
{
    const std::string folder = pathFor("atomic");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/data.json";
    ASSERT_TRUE(RegularFile::writeAtomically(file, "old"));
    ASSERT_TRUE(RegularFile::writeAtomically(file, "new contents"));
    EXPECT_EQ(SmallFile::readUserFile(file.c_str(), 100), "new contents");

    // A link in the file's place is replaced, its target left alone.
    const std::string target = pathFor("link-target");
    ASSERT_TRUE(RegularFile::writeAtomically(target, "keep"));
    ASSERT_EQ(unlink(file.c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
    ASSERT_TRUE(RegularFile::writeAtomically(file, "replaced"));
    EXPECT_EQ(SmallFile::readUserFile(target.c_str(), 100), "keep");
    struct stat info {};
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    // The parent folder does not exist, so the write fails.
    EXPECT_FALSE(RegularFile::writeAtomically(folder + "/missing/data.json", "x"));
    // Only data.json is left in the folder.
    const auto entries = std::distance(std::filesystem::directory_iterator(folder), {});
    // The link target was made outside the folder, so a count of 1 means no temporary file
    // survived any of the four writes.
    EXPECT_EQ(entries, 1);
}
