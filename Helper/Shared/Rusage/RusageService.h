#pragma once

#include "Helper/Shared/Rusage/UsageReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace orvalis {

// Answers the helper's one request: the usage of a list of pids. Keeps no state besides
// onRequest, so one instance per connection may run on any thread.
class RusageService {
public:
    // The most pids one request is answered for; the rest of a longer list is ignored.
    static constexpr std::size_t maxPids = 8192;

    // The reader defaults to the process-wide one over "/proc".
    explicit RusageService(std::function<void()> onRequest);
    RusageService(std::function<void()> onRequest, const UsageReader& reader);

    // Calls onRequest first, then reply exactly once with the usage blob of the pids that could
    // be read (pids <= 0 are skipped; an empty blob when none could be read).
    void rusage(std::span<const std::int32_t> pids,
                const std::function<void(std::vector<std::uint8_t>)>& reply) const;

private:
    std::function<void()> onRequest_;
    const UsageReader& reader_;
};

} // namespace orvalis
