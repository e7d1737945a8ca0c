#include "app/Core/AIUsage/NeedleSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace orvalis::NeedleSearch {

namespace {

// A pass over one line: what it found so far and how many needles it still looks for.
struct Pass {
    LineScan scan;
    size_t remaining = 0;

    explicit Pass(const NeedleSet& needles)
    {
        for (size_t index = 0; index < needles.size(); ++index) remaining += needles.isSearchable(index);
    }
};

void note(const NeedleSet& needles, std::string_view bytes, size_t index, size_t position, Pass& pass)
{
    std::optional<size_t>& found = pass.scan.found[index];
    const std::string_view needle = needles[index];
    if (found || !needles.isSearchable(index) || position + needle.size() > bytes.size()) return;
    // Most places differ in the first or the last byte already.
    const char* at = bytes.data() + position;
    if (at[0] != needle.front() || at[needle.size() - 1] != needle.back()) return;
    if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 2) != 0) return;
    found = position;
    --pass.remaining;
}

LineScan finish(size_t position, LineScan scan)
{
    scan.end = position;
    return scan;
}

// Position by position, every needle at every position.
LineScan scanBytewise(const NeedleSet& needles, std::string_view bytes)
{
    Pass pass(needles);
    for (size_t position = 0; position < bytes.size(); ++position) {
        if (bytes[position] == '\n') return finish(position, pass.scan);
        for (size_t index = 0; index < needles.size() && pass.remaining > 0; ++index)
            note(needles, bytes, index, position, pass);
    }
    return finish(bytes.size(), pass.scan);
}

// The end of a line whose needles were all found.
LineScan finishFrom(std::string_view bytes, size_t start, LineScan scan)
{
    const auto* feed = static_cast<const char*>(std::memchr(bytes.data() + start, '\n', bytes.size() - start));
    return finish(feed ? size_t(feed - bytes.data()) : bytes.size(), scan);
}

#if defined(__x86_64__)

// Checks the needles around an anchor at `position`: each would start its anchor's offset before.
// Anchors come in position order, so the first match of a needle is its first occurrence.
void noteAroundAnchor(const NeedleSet& needles, std::string_view bytes, size_t position, Pass& pass)
{
    const NeedleSet::Anchor& anchor = *needles.anchor();
    for (size_t index = 0; index < needles.size() && pass.remaining > 0; ++index)
        if (position >= anchor.offset[index]) note(needles, bytes, index, position - anchor.offset[index], pass);
}

// From `start` on, byte by byte: the anchors before the first line feed.
LineScan scanAnchorsBytewise(const NeedleSet& needles, std::string_view bytes, size_t start, Pass pass)
{
    const std::array<char, 2> anchor = needles.anchor()->bytes;
    for (size_t position = start; position < bytes.size(); ++position) {
        if (bytes[position] == '\n') return finish(position, pass.scan);
        if (pass.remaining > 0 && bytes[position] == anchor[0] && position + 1 < bytes.size() && bytes[position + 1] == anchor[1])
            noteAroundAnchor(needles, bytes, position, pass);
    }
    return finish(bytes.size(), pass.scan);
}

// Settles the block at `start` from its line feed and anchor bits, in position order: the
// anchors before the first line feed are checked, and that line feed ends the line. True when
// the line ended in the block.
__attribute__((always_inline)) inline bool settleBlock(const NeedleSet& needles, std::string_view bytes, size_t start, uint64_t feeds, uint64_t anchors, Pass& pass)
{
    if (feeds != 0) anchors &= (uint64_t(1) << __builtin_ctzll(feeds)) - 1;
    for (; anchors != 0 && pass.remaining > 0; anchors &= anchors - 1)
        noteAroundAnchor(needles, bytes, start + size_t(__builtin_ctzll(anchors)), pass);
    if (feeds == 0) return false;
    pass.scan.end = start + size_t(__builtin_ctzll(feeds));
    return true;
}

// The bytes a block is compared with, each repeated over the widest vector.
struct Patterns {
    static constexpr size_t width = 64;
    alignas(width) char feed[width];
    alignas(width) char first[width];
    alignas(width) char second[width];
    alignas(width) char follows[NeedleSet::capacity][width];

    explicit Patterns(const NeedleSet::Anchor& anchor)
    {
        std::memset(feed, '\n', width);
        std::memset(first, anchor.bytes[0], width);
        std::memset(second, anchor.bytes[1], width);
        for (size_t k = 0; k < std::min(anchor.followCount, NeedleSet::capacity); ++k) std::memset(follows[k], anchor.follows[k], width);
    }
};

// The vector searches compare a block of positions at once against the anchor's two bytes and
// the bytes that may follow it. Each load stays inside the bytes: the farthest reads two bytes
// past the block. What the blocks cannot cover is searched byte by byte. A block is settled only
// when it holds a line feed or an anchor, which most blocks do not.
template <size_t Follows>
__attribute__((target("avx2"))) LineScan scan32(const NeedleSet& needles, std::string_view bytes)
{
    const Patterns patterns(*needles.anchor());
    Pass pass(needles);
    size_t start = 0;
    for (; start + 32 + 2 <= bytes.size(); start += 32) {
        const auto* at = reinterpret_cast<const __m256i*>(bytes.data() + start);
        const __m256i here = _mm256_loadu_si256(at);
        __m256i found = _mm256_and_si256(
            _mm256_cmpeq_epi8(here, _mm256_load_si256(reinterpret_cast<const __m256i*>(patterns.first))),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data() + start + 1)),
                              _mm256_load_si256(reinterpret_cast<const __m256i*>(patterns.second))));
        if constexpr (Follows > 0) {
            const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data() + start + 2));
            __m256i followed = _mm256_setzero_si256();
            for (size_t k = 0; k < Follows; ++k)
                followed = _mm256_or_si256(followed, _mm256_cmpeq_epi8(after, _mm256_load_si256(reinterpret_cast<const __m256i*>(patterns.follows[k]))));
            found = _mm256_and_si256(found, followed);
        }
        const __m256i feed = _mm256_load_si256(reinterpret_cast<const __m256i*>(patterns.feed));
        const auto feeds = uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, feed))));
        const auto anchors = uint64_t(uint32_t(_mm256_movemask_epi8(found)));
        if ((feeds | anchors) == 0) continue;
        if (settleBlock(needles, bytes, start, feeds, anchors, pass)) return pass.scan;
        if (pass.remaining == 0) return finishFrom(bytes, start + 32, pass.scan);
    }
    return scanAnchorsBytewise(needles, bytes, start, pass);
}

// Here the comparisons fold into one value per byte that is zero only at an anchor:
// (here ^ first) | (next ^ second) | the smallest (after ^ follow), one three-input logic step
// per term. Its minimum with (here ^ line feed) tells with one test whether the block needs a
// closer look.
template <size_t Follows>
__attribute__((target("avx512f,avx512bw"))) LineScan scan64(const NeedleSet& needles, std::string_view bytes)
{
    constexpr int xorThenOr = 0xbe; // (a ^ b) | c
    const Patterns patterns(*needles.anchor());
    Pass pass(needles);
    size_t start = 0;
    for (; start + 64 + 2 <= bytes.size(); start += 64) {
        const char* at = bytes.data() + start;
        const __m512i here = _mm512_loadu_si512(at);
        __m512i misses = _mm512_ternarylogic_epi64(here, _mm512_load_si512(patterns.first),
                                                   _mm512_xor_si512(_mm512_loadu_si512(at + 1), _mm512_load_si512(patterns.second)),
                                                   xorThenOr);
        if constexpr (Follows > 0) {
            const __m512i after = _mm512_loadu_si512(at + 2);
            __m512i unfollowed = _mm512_xor_si512(after, _mm512_load_si512(patterns.follows[0]));
            for (size_t k = 1; k < Follows; ++k)
                unfollowed = _mm512_min_epu8(unfollowed, _mm512_xor_si512(after, _mm512_load_si512(patterns.follows[k])));
            misses = _mm512_or_si512(misses, unfollowed);
        }
        const __m512i feed = _mm512_load_si512(patterns.feed);
        const __m512i fewest = _mm512_min_epu8(misses, _mm512_xor_si512(here, feed));
        if (_mm512_test_epi8_mask(fewest, fewest) == ~__mmask64(0)) continue;
        const __mmask64 anchors = _mm512_testn_epi8_mask(misses, misses);
        if (settleBlock(needles, bytes, start, _mm512_cmpeq_epi8_mask(here, feed), anchors, pass)) return pass.scan;
        if (pass.remaining == 0) return finishFrom(bytes, start + 64, pass.scan);
    }
    return scanAnchorsBytewise(needles, bytes, start, pass);
}

template <size_t Follows>
LineScan scanAnchored(Width width, const NeedleSet& needles, std::string_view bytes)
{
    switch (width) {
    case Width::x64: return scan64<Follows>(needles, bytes);
    case Width::x32: return scan32<Follows>(needles, bytes);
    case Width::bytewise: break;
    }
    return scanBytewise(needles, bytes);
}

const Width widestOfProcessor = __builtin_cpu_supports("avx512bw") ? Width::x64
                                : __builtin_cpu_supports("avx2")   ? Width::x32
                                                                   : Width::bytewise;

LineScan scanWith(Width width, const NeedleSet& needles, std::string_view bytes)
{
    if (!needles.anchor()) return scanBytewise(needles, bytes);
    switch (needles.anchor()->followCount) {
    case 0: return scanAnchored<0>(width, needles, bytes);
    case 1: return scanAnchored<1>(width, needles, bytes);
    case 2: return scanAnchored<2>(width, needles, bytes);
    case 3: return scanAnchored<3>(width, needles, bytes);
    default: return scanAnchored<4>(width, needles, bytes);
    }
}

#else

const Width widestOfProcessor = Width::bytewise;

LineScan scanWith(Width, const NeedleSet& needles, std::string_view bytes)
{
    return scanBytewise(needles, bytes);
}

#endif

} // namespace

Width widest()
{
    return widestOfProcessor;
}

LineScan scanLine(const NeedleSet& needles, std::string_view bytes, Width width)
{
    const Pass nothingToFind(needles);
    if (nothingToFind.remaining == 0) return finishFrom(bytes, 0, {});
    return scanWith(std::min(width, widestOfProcessor), needles, bytes);
}

LineScan scanLine(const NeedleSet& needles, std::string_view bytes)
{
    return scanLine(needles, bytes, widestOfProcessor);
}

} // namespace orvalis::NeedleSearch
