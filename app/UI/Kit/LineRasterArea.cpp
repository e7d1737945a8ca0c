#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/LineRasterSteps.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How much of each device pixel the area under the line covers.

namespace orvalis {

using namespace RasterLanes;
using namespace LineRasterSteps;

// The line's height at every sample, areaSamples across each pixel column: sample s lies at
// x = (s + 0.5) / areaSamples, which is column + (k + 0.5) / areaSamples for its column and k,
// exactly. A sample belongs to the first piece whose far end is not left of it, so an upright
// piece holds one only at the line's first x, and takes its far end's height there. Samples off
// the line's ends are infinitely low.
void LineRaster::sampleArea()
{
    const size_t samples = size_t(width_) * areaSamples;
    // In locals: the stores below could reach the members as far as the compiler knows.
    double* const ys = areaSampleY_.data();
    const QPointF* const points = points_.data();
    const size_t pieces = points_.size() - 1;
    constexpr qreal step = 1.0 / areaSamples; // a power of two: every x is exact
    const qreal lastX = width_ - step / 2;    // the last sample's
    size_t s = 0;
    qreal x = step / 2;
    for (const qreal firstX = points[0].x(); x <= lastX && x < firstX; ++s, x += step) ys[s] = INFINITY;
    for (size_t i = 0; i < pieces && x <= lastX; ++i) {
        const qreal px = points[i].x();
        const qreal py = points[i].y();
        const qreal qx = points[i + 1].x();
        if (!(x <= qx)) continue; // the piece lies between two samples
        const qreal end = std::min(qx, lastX); // where its last sample may lie
        const qreal run = qx - px;
        if (run > 0) {
            const qreal slope = (points[i + 1].y() - py) / run;
            do ys[s++] = py + slope * (x - px);
            while ((x += step) <= end);
        } else {
            const qreal qy = points[i + 1].y();
            do ys[s++] = qy;
            while ((x += step) <= end);
        }
    }
    for (; s < samples; ++s) ys[s] = INFINITY;
}

namespace {

// What a column's samples give the area: how many lie above the baseline, and the highest and
// lowest of those (the highest held at row 0).
struct ColumnSpan {
    int inside = 0;
    qreal highest = INFINITY;
    qreal lowest = -INFINITY;
};

// The span of a column's samples at `ys`, and the area's top at each into `heights`: a float,
// exact to well under a 255th at any height a picture has, and infinitely low where a sample has
// no area.
#if defined(__SSE2__)
ColumnSpan spanOf(const double* ys, qreal bottom, float* heights)
{
    const __m128d baseline = _mm_set1_pd(bottom);
    const __m128d zero = _mm_setzero_pd();
    const __m128d low = _mm_set1_pd(INFINITY);
    const __m128d high = _mm_set1_pd(-INFINITY);
    const __m128d y01 = _mm_loadu_pd(ys);
    const __m128d y23 = _mm_loadu_pd(ys + 2);
    const __m128d above01 = _mm_cmplt_pd(y01, baseline);
    const __m128d above23 = _mm_cmplt_pd(y23, baseline);
    // Each sample's top: max(zero, y) is y unless y < 0, as std::max(y, 0.0) is.
    const auto chosen = [](__m128d mask, __m128d ifSet, __m128d otherwise) {
        return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, otherwise));
    };
    const __m128d top01 = chosen(above01, _mm_max_pd(zero, y01), low);
    const __m128d top23 = chosen(above23, _mm_max_pd(zero, y23), low);
    _mm_storeu_ps(heights, _mm_movelh_ps(_mm_cvtpd_ps(top01), _mm_cvtpd_ps(top23)));
    const __m128d highest = _mm_min_pd(top01, top23);
    const __m128d lowest = _mm_max_pd(chosen(above01, y01, high), chosen(above23, y23, high));
    constexpr int ones[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return {ones[_mm_movemask_pd(above01) | _mm_movemask_pd(above23) << 2],
            _mm_cvtsd_f64(_mm_min_sd(highest, _mm_unpackhi_pd(highest, highest))),
            _mm_cvtsd_f64(_mm_max_sd(lowest, _mm_unpackhi_pd(lowest, lowest)))};
}
#else
ColumnSpan spanOf(const double* ys, qreal baseline, float* heights)
{
    ColumnSpan span;
    for (size_t k = 0; k < areaSamples; ++k) {
        const qreal y = ys[k];
        const bool above = y < baseline; // on or below the baseline: no area here
        const qreal top = std::max<qreal>(y, 0);
        heights[k] = above ? float(top) : INFINITY;
        span.highest = std::min(span.highest, above ? top : INFINITY);
        span.lowest = std::max(span.lowest, above ? y : -INFINITY);
        span.inside += above;
    }
    return span;
}
#endif

} // namespace

void LineRaster::measureArea(qreal baseline)
{
    const int w = width_;
    const int h = height_;
    areaTop_.resize(size_t(w));
    areaFull_.resize(size_t(w));
    areaShare_.resize(size_t(w));
    areaOffset_.resize(size_t(w));
    areaHeights_.resize(size_t(w) * areaSamples);
    if (areaSampleY_.size() < areaHeights_.size()) areaSampleY_.resize(areaHeights_.size());
    clearUpperHalves(); // the fills above may have used the wide registers
    sampleArea();
    // In locals: the stores below could reach the members as far as the compiler knows.
    const double* ys = areaSampleY_.data();
    float* heights = areaHeights_.data();
    int* const areaTop = areaTop_.data();
    int* const areaFull = areaFull_.data();
    float* const areaShare = areaShare_.data();
    int* const areaOffset = areaOffset_.data();
    // The band's entries before the first column's are there to be read.
    size_t used = widestGroup;
    for (int column = 0; column < w; ++column, ys += areaSamples, heights += areaSamples) {
        const ColumnSpan span = spanOf(ys, baseline, heights);
        if (span.inside == 0) {
            areaTop[column] = h;
            areaFull[column] = h;
            areaShare[column] = 0;
            areaOffset[column] = int(widestGroup); // no rows: nothing of it is taken
            continue;
        }
        const int top = std::min(h, int(span.highest)); // the highest is never negative
        const int full = std::max(top, ceilWithin(span.lowest, h));
        areaTop[column] = top;
        areaFull[column] = full;
        areaShare[column] = float(span.inside) / areaSamples;
        areaOffset[column] = int(used);
        used += size_t(full - top);
    }
    // areaBand_ only grows: its entries past `used` are scratch.
    if (areaBand_.size() < used + widestGroup) {
        areaBand_.resize(used + widestGroup);
        clearUpperHalves();
    }
    steps_->coverArea({areaHeights_.data(), areaTop, areaFull, areaOffset, areaBand_.data(), w, float(baseline)});
}

} // namespace orvalis
