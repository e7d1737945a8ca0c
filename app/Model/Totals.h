#pragma once

#include <optional>

namespace orvalis {

// Today's and recent amounts that the pages show beside the live figures. Zero or absent until
// the sampler has computed them once.
struct Totals {
    std::optional<double> cpuToday;          // mean processor percent since local midnight; absent
                                             // until a minute of today is stored
    std::optional<double> diskWrittenToday;  // bytes written since local midnight; likewise
    double networkToday = 0;      // bytes received plus sent since local midnight
    double network7Days = 0;      // bytes over the last 604,800 s
    double network30Days = 0;     // bytes over the last 2,592,000 s

    bool operator==(const Totals&) const = default;
};

} // namespace orvalis
