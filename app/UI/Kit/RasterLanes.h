#pragma once

// What the line rasteriser's steps share outside the routes (LineRasterSteps.h): the rounding
// of places to whole pixels.

#include <QtGlobal>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace orvalis::RasterLanes {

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

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
__attribute__((target("avx"))) inline void clearUpperHalvesWithAvx()
{
    _mm256_zeroupper();
}
#endif

// Marks the upper halves of the wide registers clear. Wide code elsewhere in the process (the C
// library's copies and fills, Qt's own blends) can leave them in use, and then the SSE steps
// here (a plain x86-64 build's arithmetic, scalar too) were seen to run several times slower:
// the picture's blend six times. Call it before a loop of SSE steps and after a call that may
// have used them; it costs next to nothing.
inline void clearUpperHalves()
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) clearUpperHalvesWithAvx();
#endif
}

} // namespace orvalis::RasterLanes
