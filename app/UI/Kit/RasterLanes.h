#pragma once

// What the line rasteriser's steps share: they work down a pixel column several rows at a time
// where SSE2 is there (always, on x86-64), with a plain route that gives the same coverages to
// the last bit: the same single-precision steps in the same order, lane by lane.

#include <QtGlobal>

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvalis::RasterLanes {

// Rows worked out together. The area's band keeps this many spare entries past its end, so the
// last group of a column may write rows it does not own.
constexpr size_t rowsAtOnce = 4;

#if defined(__SSE2__)
inline __m128 select(__m128 mask, __m128 ifSet, __m128 otherwise)
{
    return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, otherwise));
}

// 0, 1, 2, 3: the rows of a group, counted from its first.
inline __m128 groupSteps()
{
    return _mm_setr_ps(0, 1, 2, 3);
}
#endif

// `value` rounded up and held within [0, high], and rounded down and held within [-1, high]:
// std::ceil and std::floor are long sequences on plain x86-64, and these run for every column of
// every piece.
inline int ceilWithin(qreal value, int high)
{
    if (!(value > 0)) return 0;
    if (value >= high) return high;
    const int whole = int(value);
    return whole + (whole < value);
}

inline int floorWithin(qreal value, int high)
{
    if (!(value >= 0)) return -1;
    if (value >= high) return high;
    return int(value);
}

} // namespace orvalis::RasterLanes
