#pragma once

#include <QHashFunctions>

#include <optional>

namespace orvalis {

// Zero and negative zero compare equal, so they must hash alike.
inline size_t hashDouble(double value, size_t seed) noexcept
{
    return ::qHash(value == 0 ? 0.0 : value, seed);
}

template <class T>
size_t hashOptional(const std::optional<T>& value, size_t seed) noexcept
{
    using ::qHash;
    return value ? qHash(*value, seed ^ 0x9e3779b9u) : seed;
}

} // namespace orvalis
