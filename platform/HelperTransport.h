#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvalis {

// One connection to the privileged helper. Handlers run on the connection's own thread (or on
// the caller's, before send() returns), never while the connection holds a lock of its own, so
// they may take the caller's locks. Callers must not hold those locks when calling in.
class HelperConnection {
public:
    using ReplyHandler = std::function<void(std::vector<std::uint8_t> blob)>;
    using ErrorHandler = std::function<void()>;

    virtual ~HelperConnection() = default;

    // Asks for the usage of `pids`. True: exactly one of the two handlers will be called. False:
    // the connection cannot be used (it ended, or the helper's socket is not trustworthy);
    // nothing was sent and neither handler is called.
    virtual bool send(const std::vector<std::int32_t>& pids, ReplyHandler reply, ErrorHandler error) = 0;
    // Ends the connection: a pending request gets its error, then the invalidation handler runs.
    virtual void invalidate() = 0;
};

class HelperTransport {
public:
    // Called once when a connection ends, with that connection.
    using InvalidationHandler = std::function<void(const HelperConnection* connection)>;

    virtual ~HelperTransport() = default;

    // A connection that talks only to a helper meeting `requirement`. Contacts nothing yet and
    // calls no handler.
    virtual std::shared_ptr<HelperConnection> connect(const std::string& requirement,
                                                      InvalidationHandler invalidated) = 0;
};

} // namespace orvalis
