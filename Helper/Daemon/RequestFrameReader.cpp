/*
 * Builds a request in two stages, first a fixed header array and then a payload vector sized from
 * the decoded header; progress_ moves from incomplete to complete or malformed, and takeRequest
 * returns it to incomplete from anything but malformed, which no member here leaves.
 */
#include "Helper/Daemon/RequestFrameReader.h"

namespace orvalis {

std::span<std::uint8_t> RequestFrameReader::space()
{
    if (progress_ != Progress::incomplete) return {};
    if (!haveHeader_) return std::span(header_).subspan(headerUsed_);
    return std::span(payload_).subspan(payloadUsed_);
}

RequestFrameReader::Progress RequestFrameReader::advance(std::size_t count)
{
    if (progress_ != Progress::incomplete) return progress_;
    if (!haveHeader_) {
        // count is clamped to what the header still lacks, so a count larger than space() cannot
        // push headerUsed_ past the array.
        headerUsed_ += std::min(count, header_.size() - headerUsed_);
        if (headerUsed_ < header_.size()) return progress_;
        const auto length = HelperWire::decodeHeader(header_, HelperWire::Message::request);
        if (!length) return progress_ = Progress::malformed;
        haveHeader_ = true;
        // A zero length leaves payloadUsed_ equal to the empty payload's size, so the check below
        // completes the message at once.
        payload_.assign(*length, 0);
        payloadUsed_ = 0;
    } else {
        payloadUsed_ += std::min(count, payload_.size() - payloadUsed_);
    }
    if (payloadUsed_ == payload_.size()) progress_ = Progress::complete;
    return progress_;
}

std::vector<std::int32_t> RequestFrameReader::takeRequest()
{
    std::vector<std::int32_t> pids;
    if (progress_ == Progress::complete) {
        // The header already limited the length to whole pids within the request limit.
        if (auto decoded = HelperWire::decodeRequestPayload(payload_)) pids = std::move(*decoded);
    }
    // Called while still incomplete, this also drops any partial message and returns no pids;
    // shrink_to_fit frees the payload between messages.
    if (progress_ != Progress::malformed) {
        headerUsed_ = 0;
        haveHeader_ = false;
        payload_.clear();
        payload_.shrink_to_fit();
        payloadUsed_ = 0;
        progress_ = Progress::incomplete;
    }
    return pids;
}

bool RequestFrameReader::midMessage() const
{
    return progress_ == Progress::incomplete && (headerUsed_ > 0 || haveHeader_);
}

} // namespace orvalis
