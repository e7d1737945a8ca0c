#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/LineRasterSteps.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>
#include <array>
#include <cmath>

// How much of each device pixel the area under the line covers.

namespace orvalis {

using namespace RasterLanes;
using namespace LineRasterSteps;

void LineRaster::measureArea(qreal baseline)
{
    const int w = width_;
    const int h = height_;
    areaTop_.assign(size_t(w), h);
    areaFull_.assign(size_t(w), h);
    areaShare_.assign(size_t(w), 0);
    areaOffset_.assign(size_t(w), int(widestGroup)); // no rows: nothing of it is taken
    clearUpperHalves(); // the fills above may have used the wide registers
    // areaBand_ only grows: its entries past `used` are scratch, and a group's before the first
    // column's are there to be read.
    size_t used = widestGroup;
    if (areaBand_.size() < 2 * widestGroup) areaBand_.resize(2 * widestGroup);
    // In locals: the stores below could reach the members as far as the compiler knows.
    const QPointF* const points = points_.data();
    const size_t lastPiece = points_.size() - 2;
    int* const areaTop = areaTop_.data();
    int* const areaFull = areaFull_.data();
    float* const areaShare = areaShare_.data();
    int* const areaOffset = areaOffset_.data();
    const qreal firstX = points[0].x();
    const qreal lastX = points[lastPiece + 1].x();
    size_t piece = 0;
    // The piece's slope, worked out once for its samples; level for an upright piece, which
    // takes the height of its lower end's point.
    const auto slopeOf = [&](size_t i) {
        const qreal run = points[i + 1].x() - points[i].x();
        return run > 0 ? (points[i + 1].y() - points[i].y()) / run : 0.0;
    };
    qreal slope = slopeOf(0);
    // The area's top at each sample; a sample with no area stays infinitely low and adds nothing.
    std::array<float, areaSamples> heights{};
    for (int column = 0; column < w; ++column) {
        heights.fill(INFINITY); // float: exact to well under a 255th at any height a picture has
        int inside = 0;
        qreal highest = INFINITY;
        qreal lowest = -INFINITY;
        for (int k = 0; k < areaSamples; ++k) {
            const qreal x = column + (k + 0.5) / areaSamples;
            if (x < firstX || x > lastX) continue;
            if (piece < lastPiece && points[piece + 1].x() < x) {
                do ++piece;
                while (piece < lastPiece && points[piece + 1].x() < x);
                slope = slopeOf(piece);
            }
            const QPointF& p = points[piece];
            const QPointF& q = points[piece + 1];
            const qreal y = q.x() > p.x() ? p.y() + slope * (x - p.x()) : q.y();
            if (!(y < baseline)) continue; // on or below the baseline: no area here
            heights[size_t(inside++)] = float(std::max<qreal>(y, 0));
            highest = std::min(highest, std::max<qreal>(y, 0));
            lowest = std::max(lowest, y);
        }
        if (inside == 0) continue;
        const int top = std::min(h, int(highest)); // highest is never negative
        const int full = std::max(top, ceilWithin(lowest, h));
        areaTop[column] = top;
        areaFull[column] = full;
        areaShare[column] = float(inside) / areaSamples;
        areaOffset[column] = int(used);
        const size_t rows = size_t(full - top);
        if (areaBand_.size() < used + rows + widestGroup) {
            areaBand_.resize(used + rows + widestGroup);
            clearUpperHalves();
        }
        steps_->coverArea(areaBand_.data() + used, top, int(rows), heights, float(baseline));
        used += rows;
    }
}

} // namespace orvalis
