/*
 * Tests UnixHelperConnection against a Unix-domain socket server that runs on its own thread and
 * follows a script. Each test puts a ScriptedHelper in a private temporary folder and gives it the
 * raw reply frames to send, one per request it reads. It then drives the connection through send()
 * and invalidate() and logs each call of the reply, error and invalidation handlers in an Events
 * object. Tests wait on that log with a timeout instead of sleeping. Every test is skipped unless
 * run as root, because the connection only accepts a root-owned socket.
 */
#include "platform/linux/helperclient/UnixHelperConnection.h"

#include "Helper/Shared/Wire/HelperWire.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace orvalis {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// What the connection's handlers saw, in order.
class Events {
public:
    // The event is appended under the lock, and waiters are notified after the lock is released,
    // so a woken waiter does not block on the mutex again.
    void add(std::string event)
    {
        {
            std::lock_guard guard(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }
    std::vector<std::string> waitFor(std::size_t count)
    {
        std::unique_lock guard(mutex_);
        // Waits at most 5 seconds for `count` events, then returns a copy of whatever is logged. A
        // missing event therefore shows up as a shorter list in the assertion, not as a hang. With
        // a count of 0 it returns at once.
        changed_.wait_for(guard, 5s, [&] { return events_.size() >= count; });
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// A listening socket in a fresh folder that answers one client from a script: per request, the
// raw bytes to send back (none: no answer); the connection is closed after the last one.
class ScriptedHelper {
public:
    // Binding and listening happen here, so the socket file exists before any test builds a
    // connection. Failures are non-fatal expectations, so the test goes on and fails later.
    ScriptedHelper()
    {
        path_ = dir_.filePath(QStringLiteral("helper.sock")).toStdString();
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // No terminator is copied. The zero-initialised address supplies the terminating null
        // after the path.
        std::copy(path_.begin(), path_.end(), address.sun_path);
        EXPECT_EQ(::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listenFd_, 4), 0);
    }
    // The server thread is joined first, so it is done with the listening descriptor before that
    // descriptor is closed.
    ~ScriptedHelper()
    {
        if (server_.joinable()) server_.join();
        if (listenFd_ >= 0) ::close(listenFd_);
    }

    // With `holdOpen` the connection stays open after the script until the client closes it.
    void serve(std::vector<Bytes> answers, bool holdOpen = false)
    {
        // The answers are moved into the thread, which accepts exactly one client and serves only
        // that one.
        server_ = std::thread([this, holdOpen, answers = std::move(answers)] {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            for (const Bytes& answer : answers) {
                // Each scripted answer uses up one request. A read that fails ends the script
                // early and skips to closing.
                const auto request = HelperWire::readMessage(client, HelperWire::Message::request, 5000);
                if (!request) break;
                // `requests` is written only on this thread, which is why tests read it only after
                // the server is done.
                requests.push_back(*HelperWire::decodeRequestPayload(*request));
                // An empty answer sends nothing. The client then sees the close that follows, or,
                // with holdOpen, no reply at all.
                if (!answer.empty()) HelperWire::writeMessage(client, answer);
            }
            char drain[256];
            // Reads until the client closes its end (read returns 0) or an error occurs, so the
            // close comes from the client's side.
            while (holdOpen && ::read(client, drain, sizeof drain) > 0) {
            }
            ::close(client);
        });
    }
    // Leaves the socket file behind with nobody listening.
    void stopListening()
    {
        ::close(listenFd_);
        // Set to -1 so the destructor does not close the descriptor a second time.
        listenFd_ = -1;
    }

    const std::string& path() const { return path_; }
    const QTemporaryDir& dir() const { return dir_; }
    std::vector<std::vector<std::int32_t>> requests; // read after the server thread ends

private:
    QTemporaryDir dir_; // mode 0700, ours
    std::string path_;
    int listenFd_ = -1;
    std::thread server_;
};

// Wraps a blob in a well-formed reply frame. The result of encodeReply is dereferenced, so this
// assumes the encoding succeeds.
Bytes reply(const Bytes& blob)
{
    return *HelperWire::encodeReply(blob);
}

// Builds the 8-byte frame header: the magic and then the length, each little-endian. For example,
// a length of 56 gives bytes 4..7 of 38 00 00 00.
Bytes header(std::uint32_t magic, std::uint32_t length)
{
    Bytes bytes(8);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(magic >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    return bytes;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

class UnixHelperConnectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!runningAsRoot()) GTEST_SKIP() << "the helper's socket must be owned by root";
    }

    std::shared_ptr<UnixHelperConnection> connect(const std::string& path)
    {
        // The invalidation handler only logs. Tests that need to check the pointer it receives
        // build their own connection.
        return std::make_shared<UnixHelperConnection>(path, "requirement", [this](const HelperConnection*) {
            events.add("invalidated");
        });
    }
    // The default pids are {7, 8}. The reply handler logs the blob's size, so "reply 56" means a
    // 56-byte payload arrived.
    bool send(HelperConnection& connection, std::vector<std::int32_t> pids = {7, 8})
    {
        return connection.send(
            pids, [this](Bytes blob) { events.add("reply " + std::to_string(blob.size())); },
            [this] { events.add("error"); });
    }

    Events events;
};

TEST_F(UnixHelperConnectionTest, DeliversRepliesInOrderThenReportsTheEnd)
{
    ScriptedHelper helper;
    // Two answers: a 56-byte blob, then an empty blob. After the second answer the server closes
    // the connection.
    helper.serve({reply(Bytes(56, 1)), reply({})});
    auto connection = connect(helper.path());
    // The pid -1 goes over the wire unchanged, as the recorded requests show at the end.
    ASSERT_TRUE(send(*connection, {7, -1, 8}));
    EXPECT_EQ(events.waitFor(1), (std::vector<std::string>{"reply 56"}));
    ASSERT_TRUE(send(*connection, {9}));
    // The helper closes after its last answer: nothing was pending, so no error.
    EXPECT_EQ(events.waitFor(3), (std::vector<std::string>{"reply 56", "reply 0", "invalidated"}));
    // Once the connection is invalidated, send refuses.
    EXPECT_FALSE(send(*connection));
    connection.reset();
    // The server closed its side before the invalidation was logged, so both requests have been
    // recorded by this point.
    EXPECT_EQ(helper.requests, (std::vector<std::vector<std::int32_t>>{{7, -1, 8}, {9}}));
}

TEST_F(UnixHelperConnectionTest, BadOrMissingRepliesFailTheRequestAndEndTheConnection)
{
    // The header promises 56 payload bytes, but only 10 follow.
    Bytes truncated = header(HelperWire::rusageMagic, 56);
    truncated.resize(8 + 10);
    const struct {
        const char* name;
        Bytes answer;
    } cases[] = {
        {"closed without a reply", {}},
        {"longer than the largest reply", header(HelperWire::rusageMagic, HelperWire::maxReplyBytes + 56)},
        {"4 GiB length", header(HelperWire::rusageMagic, 0xffffffffu)},
        {"wrong magic", header(0x12345678, 56)},
        {"cut short", truncated},
    };
    // Each case gets its own helper and log, so the events of one case cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events seen;
        ScriptedHelper helper;
        helper.serve({c.answer});
        auto connection = std::make_shared<UnixHelperConnection>(helper.path(), "",
                                                                 [&](const HelperConnection*) { seen.add("invalidated"); });
        ASSERT_TRUE(connection->send({1}, [&](Bytes) { seen.add("reply"); }, [&] { seen.add("error"); }));
        // The pending request fails before the connection reports its end, never the other way
        // round.
        EXPECT_EQ(seen.waitFor(2), (std::vector<std::string>{"error", "invalidated"}));
        EXPECT_FALSE(connection->send({1}, [](Bytes) {}, [] {}));
    }
}

TEST_F(UnixHelperConnectionTest, RefusedConnectionFailsAtOnce)
{
    ScriptedHelper helper;
    // The socket file stays in place with nobody listening, so connecting is refused.
    helper.stopListening();
    auto connection = connect(helper.path());
    // send still returns true here. The refusal arrives later through the error handler, followed
    // by the invalidation.
    EXPECT_TRUE(send(*connection));
    EXPECT_EQ(events.waitFor(2), (std::vector<std::string>{"error", "invalidated"}));
}

TEST_F(UnixHelperConnectionTest, InvalidatingFailsThePendingRequestOnce)
{
    ScriptedHelper helper;
    helper.serve({}, true); // never answers
    auto connection = connect(helper.path());
    ASSERT_TRUE(send(*connection));
    connection->invalidate();
    // The second call must not add a second error or a second invalidation to the log.
    connection->invalidate();
    EXPECT_EQ(events.waitFor(2), (std::vector<std::string>{"error", "invalidated"}));
    EXPECT_FALSE(send(*connection));
}

TEST_F(UnixHelperConnectionTest, MayBeReleasedByItsOwnInvalidationHandler)
{
    ScriptedHelper helper;
    helper.serve({});
    std::shared_ptr<UnixHelperConnection> held;
    // The handler receives the connection's own pointer, which must match the one that is held.
    held = std::make_shared<UnixHelperConnection>(helper.path(), "", [&](const HelperConnection* ended) {
        EXPECT_EQ(ended, held.get());
        held.reset(); // the last reference goes on the connection's own thread
        events.add("invalidated");
    });
    // The error handler captures the fixture, not the connection, so it stays valid after the
    // connection releases itself.
    ASSERT_TRUE(held->send({1}, [](Bytes) {}, [this] { events.add("error"); }));
    EXPECT_EQ(events.waitFor(2), (std::vector<std::string>{"error", "invalidated"}));
}

TEST_F(UnixHelperConnectionTest, TrustsOnlyARootOwnedSocketInAFolderNobodyElseCanWrite)
{
    ScriptedHelper helper;
    const std::string folder = helper.dir().path().toStdString();
    const std::string regularFile = folder + "/plain";
    ::close(::open(regularFile.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));

    const struct {
        const char* name;
        mode_t folderMode;
        uid_t socketOwner;
        std::string path;
        bool trusted;
    } cases[] = {
        {"root's socket in a private folder", 0700, 0, helper.path(), true},
        {"world-readable folder", 0755, 0, helper.path(), true},
        {"group-writable folder", 0770, 0, helper.path(), false},
        {"world-writable folder", 0777, 0, helper.path(), false},
        {"socket owned by another account", 0755, 65534, helper.path(), false},
        {"not a socket", 0755, 0, regularFile, false},
        {"relative path", 0755, 0, "helper.sock", false},
        {"missing", 0755, 0, folder + "/missing.sock", false},
    };
    // Each case sets the folder's mode and the socket's owner, then asks socketIsTrusted. Folder
    // modes 0700 and 0755 pass, while 0770 and 0777 fail because others could write there. lchown
    // changes the socket file itself, with group 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(::lchown(helper.path().c_str(), c.socketOwner, 0), 0);
        EXPECT_EQ(UnixHelperConnection::socketIsTrusted(c.path), c.trusted);
    }

    // An untrusted socket is never connected to: send() refuses and no handler runs.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // The socket is root-owned, but its folder is world-writable, so it is untrusted.
    ASSERT_EQ(::lchown(helper.path().c_str(), 0, 0), 0);
    auto connection = connect(helper.path());
    EXPECT_FALSE(send(*connection));
    connection.reset();
    // An empty log shows that neither handler ran, not even when the connection was released.
    EXPECT_TRUE(events.waitFor(0).empty());
    ::chmod(folder.c_str(), 0700);
}

} // namespace
} // namespace orvalis
