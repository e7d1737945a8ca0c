#include "Helper/Daemon/ClientRequirement.h"
#include "Helper/Daemon/ListeningSocket.h"
#include "Helper/Daemon/PeerInspector.h"
#include "tests/Helper/HelperTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvalis;
using namespace orvalis::test;
namespace fs = std::filesystem;

namespace {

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

    const auto expected = resolved(folder) + "/install/bin/Orvalis";
    EXPECT_EQ(ClientRequirement::appExecutableFor(helper), expected);
    EXPECT_EQ(ClientRequirement::appExecutableFor(folder / "elsewhere/a/b/helper"), expected);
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
        const auto requirement = ClientRequirement::pin(test.path, [&](std::string_view line) { lines.emplace_back(line); });
        ASSERT_EQ(requirement.has_value(), test.pinned);
        if (test.pinned) {
            EXPECT_EQ(requirement->executable, resolved(test.path));
            EXPECT_EQ(requirement->digest, CodeRequirement::cdhash(test.path));
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"Orvalis helper: cannot verify " + test.path + ", refusing all clients"});
        }
    }
    fs::remove_all(folder);
}

// Real processes on a real socket: each peer connects, then replaces its image with a program
// while keeping the connection, so the kernel's view of the peer is that program.
class LinuxPeerInspectorTest : public ::testing::Test {
protected:
    std::string folder = publicTemporaryFolder();
    int listenFd = ListeningSocket::bindPath(folder + "/helper.sock");
    std::vector<std::unique_ptr<Child>> children;

    ~LinuxPeerInspectorTest() override
    {
        children.clear();
        if (listenFd >= 0) ::close(listenFd);
        fs::remove_all(folder);
    }

    std::string installCopy(const std::string& name, const std::string& from, bool changed = false)
    {
        const std::string path = folder + "/" + name;
        fs::copy_file(from, path, fs::copy_options::overwrite_existing);
        if (changed) std::ofstream(path, std::ios::app) << "rebuilt";
        fs::permissions(path, fs::perms(0755));
        return path;
    }

    // The helper's end of a connection from a process now running `program`.
    int connectionFrom(const std::string& program)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
        const std::string socketPath = folder + "/helper.sock";
        children.push_back(std::make_unique<Child>([&] {
            ::close(ready[0]);
            const int fd = connectTo(socketPath);
            if (fd < 0) return 1;
            ::execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
            return 127;
        }));
        ::close(ready[1]);
        char byte = 0;
        [[maybe_unused]] const auto ignored = ::read(ready[0], &byte, 1); // end of file once it ran exec
        ::close(ready[0]);
        for (int i = 0; i < 200; ++i) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) return fd;
            ::usleep(10'000);
        }
        return -1;
    }
};

TEST_F(LinuxPeerInspectorTest, AdmitsOnlyThePinnedFileAtThePinnedPlace)
{
    ASSERT_GE(listenFd, 0);
    const std::string app = installCopy("Orvalis", "/usr/bin/sleep");
    const ClientRequirement requirement{resolved(app), *CodeRequirement::cdhash(app)};
    const LinuxPeerInspector inspector;
    const auto admitted = [&](int fd) {
        const auto peer = inspector.inspect(fd);
        ::close(fd);
        return peer && requirement.admits(*peer);
    };

    EXPECT_TRUE(admitted(connectionFrom(app)));
    // The same bytes elsewhere are a foreign program.
    EXPECT_FALSE(admitted(connectionFrom("/usr/bin/sleep")));

    // A client started from the pinned file whose file is then replaced.
    const int running = connectionFrom(app);
    installCopy("Orvalis.new", "/usr/bin/sleep");
    fs::rename(folder + "/Orvalis.new", app);
    EXPECT_FALSE(admitted(running));

    // A rebuilt app at the pinned place.
    installCopy("Orvalis.new", "/usr/bin/sleep", true);
    fs::rename(folder + "/Orvalis.new", app);
    EXPECT_FALSE(admitted(connectionFrom(app)));
}
