/*
 * Tests how the helper finds and pins the app it will serve. The app's executable is derived from
 * where the helper file really lives, following links, inside the same install. Pinning accepts an
 * app only if its ownership and location pass checks, and then records the resolved path, code
 * digest, inode and size; otherwise it logs a single refusal line. Each test works in a fresh
 * temporary folder and removes it at the end.
 */
#include "Helper/Daemon/ClientRequirement.h"
#include "tests/Helper/HelperTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace orvalis;
using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

// Resolves through realpath into a PATH_MAX buffer and gives an empty string when resolution
// fails, so a mismatch shows up in the comparison rather than stopping the test.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

} // namespace

TEST(ClientRequirement, DerivesTheAppFromTheHelpersResolvedPlace)
{
    const fs::path folder = publicTemporaryFolder();
    fs::create_directories(folder / "install/libexec/orvalis");
    const fs::path helper = folder / "install/libexec/orvalis/com.tolvanero.Orvalis.Helper";
    { std::ofstream(helper) << "helper"; }
    // Reached through a link elsewhere, the helper still belongs to the install it lives in.
    fs::create_directories(folder / "elsewhere/a/b");
    fs::create_symlink(helper, folder / "elsewhere/a/b/helper");

    // The app lies in the install's bin folder, beside the libexec tree that holds the helper; the
    // folder itself is resolved because the temporary folder may lie behind a link.
    const auto expected = resolved(folder) + "/install/bin/Orvalis";
    EXPECT_EQ(ClientRequirement::appExecutableFor(helper), expected);
    EXPECT_EQ(ClientRequirement::appExecutableFor(folder / "elsewhere/a/b/helper"), expected);
    // A path that cannot be resolved gives no app at all.
    EXPECT_EQ(ClientRequirement::appExecutableFor(folder / "missing"), std::nullopt);
    fs::remove_all(folder);
}

TEST(ClientRequirement, PinsOnlyAnAppThatOnlyRootCouldHaveInstalled)
{
    const std::string folder = publicTemporaryFolder();
    const std::string userApp = folder + "/Orvalis";
    fs::copy_file("/usr/bin/true", userApp);

    const struct {
        std::string path;
        bool pinned;
    } cases[] = {
        {"/usr/bin/true", true},
        {"/bin/true", true},      // through a link to the same file
        {userApp, false},         // /tmp is writable by everyone
        {folder + "/gone", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        std::vector<std::string> lines;
        // The callback collects every line pin logs, so the test can check both silence on success
        // and the exact refusal text.
        const auto requirement = ClientRequirement::pin(test.path, [&](std::string_view line) { lines.emplace_back(line); });
        ASSERT_EQ(requirement.has_value(), test.pinned);
        if (test.pinned) {
            EXPECT_EQ(requirement->executable, resolved(test.path));
            EXPECT_EQ(requirement->digest, CodeRequirement::cdhash(test.path));
            struct stat info {};
            ASSERT_EQ(::stat(test.path.c_str(), &info), 0);
            // Inode and size come from the file the path finally resolves to, so pinning through
            // the /bin link records the same file as /usr/bin.
            EXPECT_EQ(requirement->file.inode, std::uint64_t(info.st_ino));
            EXPECT_EQ(requirement->file.size, std::uint64_t(info.st_size));
            EXPECT_TRUE(lines.empty());
        } else {
            // Each refusal logs exactly one line, naming the path as it was given rather than
            // resolved.
            EXPECT_EQ(lines, std::vector<std::string>{"Orvalis helper: cannot verify " + test.path + ", refusing all clients"});
        }
    }
    fs::remove_all(folder);
}
