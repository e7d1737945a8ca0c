#include "platform/linux/helperclient/UnixHelperConnection.h"

#include "Helper/Shared/Wire/HelperWire.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace orvalis {
namespace {

// A request is small; a helper that stops reading must not hold the sampler past its own wait.
constexpr timeval kSendTimeout{0, 100'000};

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.data(), path.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

UnixHelperConnection::UnixHelperConnection(std::string socketPath, std::string requirement,
                                           HelperTransport::InvalidationHandler invalidated)
    : socketPath_(std::move(socketPath)), requirement_(std::move(requirement)), invalidated_(std::move(invalidated))
{
}

UnixHelperConnection::~UnixHelperConnection()
{
    {
        std::lock_guard guard(mutex_);
        ended_ = true;
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }
    if (reader_.joinable()) {
        // Our own invalidation handler dropped the last reference; the reader touches nothing of
        // ours after that call.
        if (reader_.get_id() == std::this_thread::get_id()) reader_.detach();
        else reader_.join();
    }
    if (fd_ >= 0) ::close(fd_);
}

bool UnixHelperConnection::socketIsTrusted(const std::string& socketPath)
{
    const auto slash = socketPath.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string folder = slash == 0 ? std::string("/") : socketPath.substr(0, slash);

    struct stat socketFile{};
    if (::lstat(socketPath.c_str(), &socketFile) != 0 || !S_ISSOCK(socketFile.st_mode) || socketFile.st_uid != 0)
        return false;
    struct stat folderInfo{};
    return ::lstat(folder.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode) && folderInfo.st_uid == 0 &&
           (folderInfo.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool UnixHelperConnection::send(const std::vector<std::int32_t>& pids, ReplyHandler reply, ErrorHandler error)
{
    std::unique_lock guard(mutex_);
    if (ended_ || reply_ || error_) return false;
    if (fd_ < 0) {
        if (!socketIsTrusted(socketPath_)) return false;
        const int fd = connectTo(socketPath_);
        if (fd < 0) {
            // Refused, or nobody listening: as good as a helper that rejected us.
            ended_ = true;
            guard.unlock();
            end(std::move(error));
            return true;
        }
        fd_ = fd;
        reader_ = std::thread([this, fd] { readReplies(fd); });
    }
    reply_ = std::move(reply);
    error_ = std::move(error);
    // A failed write leaves the error to the reader, which sees the stream end.
    if (!HelperWire::writeMessage(fd_, HelperWire::encodeRequest(pids))) ::shutdown(fd_, SHUT_RDWR);
    return true;
}

void UnixHelperConnection::invalidate()
{
    std::unique_lock guard(mutex_);
    if (ended_) return;
    ended_ = true;
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR); // the reader reports the pending error and the end
        return;
    }
    guard.unlock();
    end(nullptr);
}

void UnixHelperConnection::readReplies(int fd)
{
    for (;;) {
        // The header's length is checked against the largest reply before anything is read.
        auto payload = HelperWire::readMessage(fd, HelperWire::Message::reply);
        std::unique_lock guard(mutex_);
        ReplyHandler reply = std::exchange(reply_, nullptr);
        ErrorHandler error = std::exchange(error_, nullptr);
        if (!payload || !reply) {
            // End of stream, a bad or oversized reply, or an answer to nothing.
            ended_ = true;
            ::shutdown(fd, SHUT_RDWR);
            guard.unlock();
            end(std::move(error));
            return; // `this` may be gone
        }
        guard.unlock();
        reply(std::move(*payload));
    }
}

void UnixHelperConnection::end(ErrorHandler pendingError)
{
    if (pendingError) pendingError();
    HelperTransport::InvalidationHandler invalidated;
    {
        std::lock_guard guard(mutex_);
        invalidated = std::exchange(invalidated_, nullptr);
    }
    if (invalidated) invalidated(this); // may destroy this connection
}

std::shared_ptr<HelperConnection> UnixHelperTransport::connect(const std::string& requirement,
                                                               InvalidationHandler invalidated)
{
    return std::make_shared<UnixHelperConnection>(socketPath_, requirement, std::move(invalidated));
}

} // namespace orvalis
