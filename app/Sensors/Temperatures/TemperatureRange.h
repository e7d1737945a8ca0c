#pragma once

namespace orvalis {

// Sensors that are absent report 0, broken ones report garbage; only 0 < t <= 150 °C is kept.
// NaN fails both comparisons and is dropped too.
constexpr bool isPlausibleCelsius(double celsius)
{
    return celsius > 0 && celsius <= 150;
}

} // namespace orvalis
