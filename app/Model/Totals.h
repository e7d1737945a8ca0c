#pragma once

namespace orvalis {

// Today's and recent amounts that the pages show beside the live figures. All zero until the
// sampler has computed them once.
struct Totals {
    double cpuToday = 0;          // mean processor percent since local midnight
    double diskWrittenToday = 0;  // bytes written since local midnight
    double networkToday = 0;      // bytes received plus sent since local midnight
    double network7Days = 0;      // bytes over the last 604,800 s
    double network30Days = 0;     // bytes over the last 2,592,000 s

    bool operator==(const Totals&) const = default;
};

} // namespace orvalis
