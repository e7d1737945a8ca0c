// Feeds arbitrary bytes, in arbitrary read sizes, to the reader that assembles the helper's
// requests, and checks it against a plain reading of the same stream: the same messages, the
// same point of refusal, and never a buffer past the message being read.
#include "Helper/Daemon/RequestFrameReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

std::uint32_t littleEndian(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvalis;
    using Progress = RequestFrameReader::Progress;
    if (size < 1) return 0;
    // The first byte picks the read sizes, as a socket would hand bytes over.
    const std::size_t chunk = data[0] % 16 + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    RequestFrameReader reader;
    std::size_t used = 0;
    while (used < stream.size()) {
        const auto space = reader.space();
        if (space.empty()) std::abort(); // only complete or malformed messages leave no room
        if (space.size() > HelperWire::maxRequestBytes) std::abort();
        const std::size_t count = std::min({chunk, space.size(), stream.size() - used});
        std::memcpy(space.data(), stream.data() + used, count);
        used += count;
        const auto progress = reader.advance(count);

        if (progress == Progress::malformed) {
            // The plain reading must refuse the same header.
            if (!reader.space().empty() || used < HelperWire::headerSize) std::abort();
            const std::size_t header = used - HelperWire::headerSize;
            if (HelperWire::decodeHeader(stream.subspan(header, HelperWire::headerSize), HelperWire::Message::request))
                std::abort();
            return 0;
        }
        if (progress == Progress::complete) {
            // Find where this message began: its length says how far back its header is.
            const auto pids = reader.takeRequest();
            const std::size_t header = used - HelperWire::headerSize - pids.size() * 4;
            if (littleEndian(stream.data() + header + 4) != pids.size() * 4) std::abort();
            if (!HelperWire::decodeHeader(stream.subspan(header, HelperWire::headerSize), HelperWire::Message::request))
                std::abort();
            for (std::size_t i = 0; i < pids.size(); ++i)
                if (pids[i] != static_cast<std::int32_t>(littleEndian(stream.data() + header + 8 + 4 * i))) std::abort();
            if (reader.midMessage()) std::abort();
        }
    }
    return 0;
}
