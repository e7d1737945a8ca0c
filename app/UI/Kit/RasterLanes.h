#pragma once

// What the line rasteriser's steps share outside the routes (LineRasterSteps.h): the rounding
// of places to whole pixels.

#include <QtGlobal>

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

} // namespace orvalis::RasterLanes
