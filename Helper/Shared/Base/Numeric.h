#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace orvalis {

// Converts a double to an integer type, truncating toward zero. Non-finite values and values
// outside the target's range give no value: casting those is undefined behaviour, and they come
// from outside data (sensors, files, peers) often enough to matter.
template <std::integral T>
constexpr std::optional<T> checkedInteger(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    const double truncated = std::trunc(value);
    // Compare against powers of two, which doubles hold exactly.
    constexpr double upper = double(std::numeric_limits<T>::max()) + 1.0;
    constexpr double lower = double(std::numeric_limits<T>::min());
    if (truncated >= upper || truncated < lower) return std::nullopt;
    return static_cast<T>(truncated);
}

// Like checkedInteger, with a fallback for values that do not fit.
template <std::integral T>
constexpr T integerOr(double value, T fallback)
{
    return checkedInteger<T>(value).value_or(fallback);
}

// Adds without wrapping: sums of outside counters stop at the type's limit.
constexpr uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
}

constexpr int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// a − b for counters, 0 when the counter went backwards.
constexpr uint64_t counterDelta(uint64_t now, uint64_t before)
{
    return now >= before ? now - before : 0;
}

} // namespace orvalis
