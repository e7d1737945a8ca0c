#pragma once

#include "Helper/Shared/Wire/HelperWire.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvalis {

// Assembles one request message at a time from a non-blocking socket. The caller reads into
// space(), which never reaches past the end of the current message, so bytes of a following
// request stay in the socket until this one is answered. The payload buffer is allocated only
// after the header has passed HelperWire::decodeHeader, so an announced length never allocates
// more than the request limit.
class RequestFrameReader {
public:
    enum class Progress { incomplete, complete, malformed };

    // Where the next read should put its bytes. Empty once a message is complete or malformed.
    std::span<std::uint8_t> space();
    // `count` bytes were read into space().
    Progress advance(std::size_t count);
    // The pids of the completed message; the reader then waits for the next one.
    std::vector<std::int32_t> takeRequest();

    // Some of a message has arrived and the rest has not.
    bool midMessage() const;
    Progress progress() const { return progress_; }

private:
    std::array<std::uint8_t, HelperWire::headerSize> header_{};
    std::size_t headerUsed_ = 0;
    bool haveHeader_ = false;
    std::vector<std::uint8_t> payload_;
    std::size_t payloadUsed_ = 0;
    Progress progress_ = Progress::incomplete;
};

} // namespace orvalis
