#pragma once

#include "platform/HelperTransport.h"

#include <mutex>
#include <string>
#include <thread>

namespace orvalis {

// A connection to the helper's Unix socket. Connects on the first request, after checking that
// only root can have put the socket there; a reader thread delivers each reply or the error.
// The end of the stream, a bad header or an oversized reply ends the connection.
class UnixHelperConnection final : public HelperConnection {
public:
    UnixHelperConnection(std::string socketPath, std::string requirement,
                         HelperTransport::InvalidationHandler invalidated);
    ~UnixHelperConnection() override;

    bool send(const std::vector<std::int32_t>& pids, ReplyHandler reply, ErrorHandler error) override;
    void invalidate() override;

    // The requirement the helper was asked to meet; on Linux the socket's ownership stands for it.
    const std::string& requirement() const { return requirement_; }

    // The socket file is owned by root, and its folder by root and writable by neither group nor
    // others, so no other account can have bound or replaced it.
    static bool socketIsTrusted(const std::string& socketPath);

private:
    void readReplies(int fd);
    void end(ErrorHandler pendingError);

    const std::string socketPath_;
    const std::string requirement_;
    std::mutex mutex_;
    int fd_ = -1;
    bool ended_ = false;
    ReplyHandler reply_; // of the request in flight
    ErrorHandler error_;
    HelperTransport::InvalidationHandler invalidated_;
    std::thread reader_;
};

// Connections to the helper listening at one socket path.
class UnixHelperTransport final : public HelperTransport {
public:
    explicit UnixHelperTransport(std::string socketPath) : socketPath_(std::move(socketPath)) {}

    std::shared_ptr<HelperConnection> connect(const std::string& requirement,
                                              InvalidationHandler invalidated) override;

private:
    const std::string socketPath_;
};

} // namespace orvalis
