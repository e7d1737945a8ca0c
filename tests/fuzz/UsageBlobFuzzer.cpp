// Decodes arbitrary bytes as a usage blob; whatever decodes must survive a round trip.
#include "Helper/Shared/Rusage/RusageSample.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using orvalis::RusageSample;
    const auto samples = RusageSample::decode(std::span(data, size));
    if (!samples.empty() && size % RusageSample::recordSize != 0) std::abort();
    const auto blob = RusageSample::encode(samples);
    if (blob.size() != samples.size() * RusageSample::recordSize) std::abort();
    if (RusageSample::decode(blob) != samples) std::abort();
    return 0;
}
