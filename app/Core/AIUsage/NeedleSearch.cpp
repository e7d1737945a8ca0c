#include "app/Core/AIUsage/NeedleSearch.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvalis::NeedleSearch {

namespace {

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

#if defined(__x86_64__)

namespace {

// Both searches compare the needle's first two bytes and its last against a block of positions
// at once; only positions where all three match are checked in full, in position order. The
// last byte keeps keys that merely start alike ("type", "text", "tool…") from all being checked.
// Every load stays inside the line: the farthest reaches `last` bytes past the block. They
// return the match, or the first position the blocks did not cover.
struct BlockResult {
    std::optional<size_t> found;
    size_t rest = 0;
};

std::optional<size_t> checkCandidates(std::string_view needle, std::string_view line, size_t start, uint32_t bits)
{
    for (; bits != 0; bits &= bits - 1) {
        const size_t position = start + size_t(__builtin_ctz(bits));
        if (matchesAt(needle, line, position)) return position;
    }
    return std::nullopt;
}

BlockResult searchBlocks16(std::string_view needle, std::string_view line)
{
    const size_t last = needle.size() - 1;
    const __m128i first = _mm_set1_epi8(needle[0]), second = _mm_set1_epi8(needle[1]), lastByte = _mm_set1_epi8(needle[last]);
    size_t start = 0;
    for (; start + 16 + last <= line.size(); start += 16) {
        const char* at = line.data() + start;
        const __m128i all = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), first),
                          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), second)),
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + last)), lastByte));
        if (const auto bits = uint32_t(_mm_movemask_epi8(all)))
            if (const auto found = checkCandidates(needle, line, start, bits)) return {found, start};
    }
    return {std::nullopt, start};
}

// The same over 32 positions, where the processor has the wider vectors.
__attribute__((target("avx2"))) BlockResult searchBlocks32(std::string_view needle, std::string_view line)
{
    const size_t last = needle.size() - 1;
    const __m256i first = _mm256_set1_epi8(needle[0]), second = _mm256_set1_epi8(needle[1]),
                  lastByte = _mm256_set1_epi8(needle[last]);
    size_t start = 0;
    for (; start + 32 + last <= line.size(); start += 32) {
        const char* at = line.data() + start;
        const __m256i all = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), first),
                             _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), second)),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + last)), lastByte));
        if (const auto bits = uint32_t(_mm256_movemask_epi8(all)))
            if (const auto found = checkCandidates(needle, line, start, bits)) return {found, start};
    }
    return {std::nullopt, start};
}

const bool hasWideVectors = __builtin_cpu_supports("avx2");

} // namespace

#endif

std::optional<size_t> findNarrow(std::string_view needle, std::string_view line)
{
#if defined(__x86_64__)
    if (needle.size() < 2 || needle.size() > line.size()) return std::nullopt;
    const BlockResult blocks = searchBlocks16(needle, line);
    if (blocks.found) return blocks.found;
    return searchFrom(needle, line, blocks.rest);
#else
    return findPortable(needle, line);
#endif
}

std::optional<size_t> find(std::string_view needle, std::string_view line)
{
#if defined(__x86_64__)
    if (needle.size() < 2 || needle.size() > line.size()) return std::nullopt;
    const BlockResult blocks = hasWideVectors ? searchBlocks32(needle, line) : searchBlocks16(needle, line);
    if (blocks.found) return blocks.found;
    return searchFrom(needle, line, blocks.rest);
#else
    return findPortable(needle, line);
#endif
}

} // namespace orvalis::NeedleSearch
