#pragma once

#include "Helper/Shared/Rusage/RusageSample.h"

#include <cstdint>
#include <optional>

namespace orvalis {

// Reads one process's usage. No value when the process is gone or may not be read.
class UsageReader {
public:
    virtual ~UsageReader() = default;
    virtual std::optional<RusageSample> sample(std::int32_t pid) const = 0;
};

} // namespace orvalis
