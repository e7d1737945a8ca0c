#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Byte searches that decide which log lines are worth decoding. A needle shorter than two bytes
// or longer than the line is never found.
namespace orvalis::NeedleSearch {

// The offset of the first occurrence of `needle` in `line`: 16 or, where the processor has the
// wider vectors, 32 positions at a time; elsewhere the portable search.
std::optional<size_t> find(std::string_view needle, std::string_view line);

// The 16-position search alone, as machines without the wider vectors run it.
std::optional<size_t> findNarrow(std::string_view needle, std::string_view line);

// Position by position; what the vector search must agree with.
std::optional<size_t> findPortable(std::string_view needle, std::string_view line);

} // namespace orvalis::NeedleSearch
