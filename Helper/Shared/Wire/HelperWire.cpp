/*
 * Frames the helper's messages and drives one connection. readMessage reads the 8-byte header and
 * checks its magic and length through decodeHeader before allocating anything, then reads the
 * payload under the same deadline. serveConnection loops through readMessage,
 * decodeRequestPayload, the service and writeMessage, and returns at the first step that fails.
 * putU32 and getU32 keep every integer little-endian whatever the host's order.
 */
#include "Helper/Shared/Wire/HelperWire.h"

#include "Helper/Shared/Rusage/RusageService.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvalis::HelperWire {

namespace {

void putU32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 |
           std::uint32_t(in[3]) << 24;
}

std::int64_t monotonicMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // This clock never jumps back, so a deadline holds across changes of wall time.
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Fills `buffer` completely, waiting at most until `deadline` (-1: no deadline).
bool readExactly(int fd, std::span<std::uint8_t> buffer, std::int64_t deadline)
{
    std::size_t used = 0;
    while (used < buffer.size()) {
        int waitMs = -1;
        if (deadline >= 0) {
            const std::int64_t remaining = deadline - monotonicMilliseconds();
            if (remaining <= 0) return false;
            // The wait is capped at 60 s so it fits an int. poll then returns 0, and the loop
            // re-checks the deadline.
            waitMs = static_cast<int>(std::min<std::int64_t>(remaining, 60'000));
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, waitMs);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue; // interrupted, or re-check the deadline
        const ssize_t count = ::read(fd, buffer.data() + used, buffer.size() - used);
        // EAGAIN can follow a ready poll on a non-blocking socket; the next poll then waits again.
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A read of 0 is end of stream: the peer closed before the buffer was full.
        if (count <= 0) return false;
        used += static_cast<std::size_t>(count);
    }
    return true;
}

std::vector<std::uint8_t> message(std::span<const std::uint8_t> payload)
{
    std::vector<std::uint8_t> bytes(headerSize + payload.size());
    const auto header = encodeHeader(static_cast<std::uint32_t>(payload.size()));
    std::copy(header.begin(), header.end(), bytes.begin());
    std::copy(payload.begin(), payload.end(), bytes.begin() + headerSize);
    return bytes;
}

} // namespace

std::array<std::uint8_t, headerSize> encodeHeader(std::uint32_t payloadLength)
{
    std::array<std::uint8_t, headerSize> header{};
    putU32(header.data(), rusageMagic);
    putU32(header.data() + 4, payloadLength);
    return header;
}

std::optional<std::uint32_t> decodeHeader(std::span<const std::uint8_t> header, Message kind)
{
    if (header.size() != headerSize || getU32(header.data()) != rusageMagic) return std::nullopt;
    const std::uint32_t length = getU32(header.data() + 4);
    // A request over 1 MiB is refused here, before readMessage allocates it. So is one that is not
    // a whole number of 4-byte pids, such as 10 bytes.
    if (kind == Message::request && (length > maxRequestBytes || length % 4 != 0)) return std::nullopt;
    if (kind == Message::reply && length > maxReplyBytes) return std::nullopt;
    return length;
}

std::vector<std::uint8_t> encodeRequest(std::span<const std::int32_t> pids)
{
    // 1 MiB divided by 4 bytes allows at most 262,144 pids in one request.
    const auto count = std::min<std::size_t>(pids.size(), maxRequestBytes / 4);
    std::vector<std::uint8_t> payload(count * 4);
    for (std::size_t i = 0; i < count; ++i) putU32(payload.data() + 4 * i, static_cast<std::uint32_t>(pids[i]));
    return message(payload);
}

std::optional<std::vector<std::int32_t>> decodeRequestPayload(std::span<const std::uint8_t> payload)
{
    // The header's rules are checked again, so a payload taken from elsewhere meets the same
    // limits.
    if (payload.size() > maxRequestBytes || payload.size() % 4 != 0) return std::nullopt;
    std::vector<std::int32_t> pids(payload.size() / 4);
    for (std::size_t i = 0; i < pids.size(); ++i)
        pids[i] = static_cast<std::int32_t>(getU32(payload.data() + 4 * i));
    return pids;
}

std::optional<std::vector<std::uint8_t>> encodeReply(std::span<const std::uint8_t> blob)
{
    // The limit is 8192 records of 56 bytes, 458,752 bytes. That is the most a service reply
    // holds, since the service answers at most 8192 pids with one record each.
    if (blob.size() > maxReplyBytes) return std::nullopt;
    return message(blob);
}

bool writeMessage(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // send fails with ENOTSOCK on a pipe or file, and write then takes over, without the
        // SIGPIPE guard.
        if (written < 0 && errno == ENOTSOCK) written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> readMessage(int fd, Message kind, int timeoutMs)
{
    // One deadline covers both header and payload, so a slow peer cannot restart the timeout
    // between them.
    const std::int64_t deadline = timeoutMs < 0 ? -1 : monotonicMilliseconds() + timeoutMs;
    std::array<std::uint8_t, headerSize> header{};
    if (!readExactly(fd, header, deadline)) return std::nullopt;
    const auto length = decodeHeader(header, kind);
    if (!length) return std::nullopt;
    std::vector<std::uint8_t> payload(*length);
    if (!readExactly(fd, payload, deadline)) return std::nullopt;
    return payload;
}

void serveConnection(int fd, const RusageService& service)
{
    for (;;) {
        const auto payload = readMessage(fd, Message::request);
        if (!payload) return;
        const auto pids = decodeRequestPayload(*payload);
        if (!pids) return;
        bool sent = false;
        service.rusage(*pids, [&](std::vector<std::uint8_t> blob) {
            const auto reply = encodeReply(blob);
            // A reply too large to encode, or a write that fails, leaves sent false and ends the
            // loop.
            sent = reply && writeMessage(fd, *reply);
        });
        if (!sent) return;
    }
}

} // namespace orvalis::HelperWire
