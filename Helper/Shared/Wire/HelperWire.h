#pragma once

#include "Helper/Shared/Rusage/RusageSample.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvalis {

class RusageService;

// The helper's socket protocol. Every message is an 8-byte header — a little-endian u32 naming
// the one method and a little-endian u32 payload length — followed by the payload. A request's
// payload is a list of little-endian int32 pids; a reply's is a usage blob (RusageSample).
//
// Lengths are checked against their limits before anything is allocated; a peer that sends a
// bad header or length gets its connection closed, never a partial answer.
namespace HelperWire {

// Where the helper listens; its folder is created by systemd, owned by root.
inline constexpr std::string_view socketPath = "/run/com.tolvanero.Orvalis.Helper/helper.sock";

inline constexpr std::uint32_t rusageMagic = 0x47535552; // "RUSG" on the wire
inline constexpr std::size_t headerSize = 8;
inline constexpr std::uint32_t maxRequestBytes = 1u << 20;
inline constexpr std::uint32_t maxReplyBytes = 8192 * RusageSample::recordSize;

enum class Message { request, reply };

std::array<std::uint8_t, headerSize> encodeHeader(std::uint32_t payloadLength);
// The payload length a header announces; no value for a wrong magic, a length over the
// message's limit, or a request length that is no whole number of pids.
std::optional<std::uint32_t> decodeHeader(std::span<const std::uint8_t> header, Message kind);

// A whole request message; a list too long for one request is cut at the limit (the helper
// answers only the first pids anyway).
std::vector<std::uint8_t> encodeRequest(std::span<const std::int32_t> pids);
std::optional<std::vector<std::int32_t>> decodeRequestPayload(std::span<const std::uint8_t> payload);
// A whole reply message; no value when the blob exceeds the reply limit.
std::optional<std::vector<std::uint8_t>> encodeReply(std::span<const std::uint8_t> blob);

// Writes a whole message to a connected socket (no SIGPIPE on a closed peer).
bool writeMessage(int fd, std::span<const std::uint8_t> message);
// Reads one message and returns its payload. timeoutMs < 0 waits without limit. No value on
// end of stream, an error, a bad header or a timeout.
std::optional<std::vector<std::uint8_t>> readMessage(int fd, Message kind, int timeoutMs = -1);

// Answers requests on one connection until the peer closes it or sends a bad message.
void serveConnection(int fd, const RusageService& service);

} // namespace HelperWire
} // namespace orvalis
