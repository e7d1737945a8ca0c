#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Byte searches that decide which log lines are worth decoding. A needle shorter than two bytes
// or longer than the line is never found.
namespace orvalis::NeedleSearch {

// The offset of the first occurrence of `needle` in `line`: 16 positions at a time where the
// processor has byte vectors, else the portable search.
std::optional<size_t> find(std::string_view needle, std::string_view line);

// Position by position; what the vector search must agree with.
std::optional<size_t> findPortable(std::string_view needle, std::string_view line);

} // namespace orvalis::NeedleSearch
