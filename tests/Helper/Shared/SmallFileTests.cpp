/*
 * Tests the small-file readers against a set of file-system shapes: a regular file, an empty file,
 * a FIFO, a folder, links to the file and to the FIFO, and a missing path. User files must be
 * regular and within the cap, and links count only when followed; kernel files follow links, never
 * block and are cut at the cap instead of refused. A last test checks that a proc file spanning
 * many pages is read to its end, both by path and relative to an open folder.
 */
#include "Helper/Shared/Files/RegularFile.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvalis;
using SmallFile::Links;

namespace {

std::string pathFor(const std::string& name)
{
    // The prefix keeps these names apart from other tests in the same temporary home.
    return test::temporaryHome().toStdString() + "/small-file-" + name;
}

// A small file, a FIFO, a folder and links to them, made once for the tables below.
struct Shapes {
    std::string file = pathFor("regular");
    std::string empty = pathFor("empty");
    std::string fifo = pathFor("fifo");
    std::string folder = pathFor("folder");
    std::string fileLink = pathFor("link-to-regular");
    std::string fifoLink = pathFor("link-to-fifo");
    std::string missing = pathFor("missing");

    Shapes()
    {
        EXPECT_TRUE(RegularFile::writeAtomically(file, "hello\n"));
        EXPECT_TRUE(RegularFile::writeAtomically(empty, ""));
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        EXPECT_EQ(symlink(file.c_str(), fileLink.c_str()), 0);
        EXPECT_EQ(symlink(fifo.c_str(), fifoLink.c_str()), 0);
    }
    ~Shapes()
    {
        for (const std::string& path : {file, empty, fifo, fileLink, fifoLink}) unlink(path.c_str());
        // The folder needs rmdir because unlink leaves folders alone; missing was never made.
        rmdir(folder.c_str());
    }
};

} // namespace

TEST(SmallFile, UserFilesAreRegularFilesWithinTheCapAndNoLinksUnlessFollowed)
{
    const Shapes shapes;
    // opens says whether openUserFile gives a descriptor: true only for the regular file, the
    // empty file and the followed link to the file, whatever the cap.
    const struct {
        std::string path;
        Links links;
        std::size_t cap;
        std::optional<std::string> expected;
        bool opens;
    } cases[] = {
        {shapes.file, Links::refuse, 6, "hello\n", true},
        {shapes.file, Links::refuse, 5, std::nullopt, true}, // one byte over the cap refuses it whole
        {shapes.empty, Links::refuse, 0, "", true},
        {shapes.fifo, Links::refuse, 100, std::nullopt, false}, // returns at once: no writer is waited for
        {"/dev/zero", Links::refuse, 100, std::nullopt, false},
        {shapes.folder, Links::refuse, 100, std::nullopt, false},
        {shapes.missing, Links::refuse, 100, std::nullopt, false},
        {shapes.fileLink, Links::refuse, 100, std::nullopt, false},
        {shapes.fileLink, Links::follow, 100, "hello\n", true},
        {shapes.fifoLink, Links::follow, 100, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmallFile::readUserFile(c.path.c_str(), c.cap, c.links), c.expected) << c.path;
        // Opening for a stream accepts the same shapes, whatever their size.
        const int fd = SmallFile::openUserFile(c.path.c_str(), c.links);
        EXPECT_EQ(fd >= 0, c.opens) << c.path;
        if (fd >= 0) close(fd);
    }
}

TEST(SmallFile, KernelFilesFollowLinksNeverWaitAndAreCutAtTheCap)
{
    const Shapes shapes;
    // Each case is read twice, into a string sized by cap and into a caller's buffer of cap bytes,
    // and both must give the same text.
    const struct {
        std::string path;
        std::size_t cap;
        std::optional<std::string> expected;
    } cases[] = {
        {shapes.file, 100, "hello\n"},
        {shapes.file, 3, "hel"},
        {shapes.fileLink, 100, "hello\n"}, // sysfs reaches its attributes through links
        {shapes.fifo, 100, ""},            // opened without waiting; nothing to read
        {shapes.folder, 100, std::nullopt},
        {shapes.missing, 100, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmallFile::readKernelFile(c.path.c_str(), c.cap), c.expected) << c.path;
        std::vector<char> buffer(c.cap);
        // This overload returns a view into buffer, copied to a string here before buffer goes out
        // of scope.
        const auto view = SmallFile::readKernelFile(c.path.c_str(), std::span(buffer));
        EXPECT_EQ(view ? std::optional<std::string>(*view) : std::nullopt, c.expected) << c.path;
    }
}

TEST(SmallFile, KernelFilesOfManyPagesAreReadToTheirEnd)
{
    // /proc/self/maps hands out about a page per read(). Alternating protections keep the
    // kernel from merging neighbours, so each readable page is a line of its own.
    const long page = sysconf(_SC_PAGESIZE);
    // 400 pages with every other one readable make 200 separate mappings, each on its own maps
    // line, far more text than one read returns.
    constexpr int pages = 400;
    char* const area = static_cast<char*>(mmap(nullptr, page * pages, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    for (int i = 0; i < pages; i += 2) ASSERT_EQ(mprotect(area + i * page, page, PROT_READ), 0);

    const auto expectEveryReadablePage = [&](std::string_view maps) {
        // More than four pages of text shows several reads were joined.
        ASSERT_GT(maps.size(), std::size_t(4 * page));
        for (int i = 0; i < pages; i += 2) {
            char start[32];
            // The leading newline matches the address only at a line start, never as another
            // line's end address, which follows a dash.
            std::snprintf(start, sizeof start, "\n%lx-", reinterpret_cast<unsigned long>(area + i * page));
            EXPECT_NE(maps.find(start), std::string_view::npos) << "page " << i << " is missing";
        }
    };
    const std::optional<std::string> whole = SmallFile::readKernelFile("/proc/self/maps");
    ASSERT_TRUE(whole);
    expectEveryReadablePage(*whole);

    const int self = open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(self, 0);
    std::vector<char> buffer(1024 * 1024);
    const auto view = SmallFile::readKernelFileAt(self, "maps", buffer);
    ASSERT_TRUE(view);
    expectEveryReadablePage(*view);
    char small[100];
    // A 100-byte buffer is filled exactly, the rest of the file cut off.
    EXPECT_EQ(SmallFile::readKernelFileAt(self, "maps", small).value_or("").size(), sizeof small);
    // An invalid folder descriptor gives no result.
    EXPECT_EQ(SmallFile::readKernelFileAt(-1, "maps", small), std::nullopt);
    close(self);
    munmap(area, page * pages);
}
