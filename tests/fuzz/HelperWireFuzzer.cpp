// Feeds arbitrary bytes to the helper's side of a connection, as a hostile client would, and
// checks the header and request decoders on their own.
#include "Helper/Shared/Rusage/RusageService.h"
#include "Helper/Shared/Wire/HelperWire.h"

#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class EveryPidReader final : public orvalis::UsageReader {
public:
    std::optional<orvalis::RusageSample> sample(std::int32_t pid) const override
    {
        return orvalis::RusageSample{.footprint = std::uint64_t(pid)};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvalis;
    const std::span input(data, size);
    for (auto kind : {HelperWire::Message::request, HelperWire::Message::reply}) {
        const auto length = HelperWire::decodeHeader(input.first(std::min<std::size_t>(size, 8)), kind);
        if (length && size < 8) std::abort();
        if (length && kind == HelperWire::Message::request && *length > HelperWire::maxRequestBytes) std::abort();
        if (length && kind == HelperWire::Message::reply && *length > HelperWire::maxReplyBytes) std::abort();
    }
    if (size >= 8) {
        const auto pids = HelperWire::decodeRequestPayload(input.subspan(8));
        if (pids && pids->size() * 4 != size - 8) std::abort();
    }

    // The whole input as the byte stream of one connection.
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    if (size > 0 && write(fds[0], data, size) != static_cast<ssize_t>(size)) std::abort();
    shutdown(fds[0], SHUT_WR);
    static const EveryPidReader reader;
    int requests = 0;
    const RusageService service([&] { ++requests; }, reader);
    HelperWire::serveConnection(fds[1], service);
    close(fds[1]);
    // Every reply the server sent must be a well-formed message.
    for (int i = 0; i < requests; ++i) {
        const auto reply = HelperWire::readMessage(fds[0], HelperWire::Message::reply, 1000);
        if (!reply || reply->size() % RusageSample::recordSize != 0) std::abort();
    }
    close(fds[0]);
    return 0;
}
