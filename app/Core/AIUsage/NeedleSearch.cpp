#include "app/Core/AIUsage/NeedleSearch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvalis::NeedleSearch {

namespace {

constexpr size_t lanes = 16;

bool matchesAt(std::string_view needle, std::string_view line, size_t position)
{
    return std::memcmp(line.data() + position, needle.data(), needle.size()) == 0;
}

std::optional<size_t> searchFrom(std::string_view needle, std::string_view line, size_t start)
{
    for (size_t position = start; position + needle.size() <= line.size(); ++position) {
        if (matchesAt(needle, line, position)) return position;
    }
    return std::nullopt;
}

} // namespace

std::optional<size_t> findPortable(std::string_view needle, std::string_view line)
{
    if (needle.size() < 2 || needle.size() > line.size()) return std::nullopt;
    return searchFrom(needle, line, 0);
}

std::optional<size_t> find(std::string_view needle, std::string_view line)
{
#if defined(__SSE2__)
    if (needle.size() < 2 || needle.size() > line.size()) return std::nullopt;
    if (line.size() <= lanes) return searchFrom(needle, line, 0);
    // Compare the needle's first two bytes against 16 positions at once; only positions where
    // both match are checked in full, in position order.
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i second = _mm_set1_epi8(needle[1]);
    const char* bytes = line.data();
    size_t start = 0;
    // The second load reaches one byte further than the first.
    for (; start + lanes + 1 <= line.size(); start += lanes) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start + 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
        while (mask != 0) {
            const size_t position = start + size_t(__builtin_ctz(mask));
            if (position + needle.size() > line.size()) return std::nullopt;
            if (matchesAt(needle, line, position)) return position;
            mask &= mask - 1;
        }
    }
    return searchFrom(needle, line, start);
#else
    return findPortable(needle, line);
#endif
}

} // namespace orvalis::NeedleSearch
