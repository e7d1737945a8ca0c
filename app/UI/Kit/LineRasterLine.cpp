#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>
#include <cmath>

// How much of each device pixel the line covers.

namespace orvalis {
namespace {

using namespace RasterLanes;

// How far the line reaches from its middle, squared, from where it covers a pixel's centre only
// partly, and within what squared distance it covers one wholly.
struct Reach {
    float reach = 0;
    float squared = 0;
    float partly = 0;
    float wholeSquared = 0;
};

// One piece of the line, relative to its start: its run, its squared length and its unit normal.
struct Piece {
    float startX = 0;
    float startY = 0;
    float alongX = 0;
    float alongY = 0;
    float lengthSquared = 0;
    float normalX = 0;
    float normalY = 0;
    bool roundsFarEnd = false;
};

// The rows of one pixel column a piece reaches: the column's centre and the first row's centre
// relative to the piece's start, how far along and across the piece that centre lies (both
// change linearly down the column), and how many rows.
struct Slice {
    float x = 0;
    float firstY = 0;
    float alongAtFirst = 0;
    float sideAtFirst = 0;
    int rows = 0;
};

// A column's coverages and the ways towards the pieces that cover them, from a slice's first row.
struct Coverages {
    float* band = nullptr;
    float* towardsX = nullptr;
    float* towardsY = nullptr;
};

#if defined(__SSE2__)
// Adds what one piece covers, slice by slice, a group of rows at a time.
class PieceCover {
public:
    PieceCover(const Piece& piece, const Reach& within)
        : piece_(piece), reach_(_mm_set1_ps(within.reach)), partly_(_mm_set1_ps(within.partly)),
          reachSquared_(_mm_set1_ps(within.squared)), wholeSquared_(_mm_set1_ps(within.wholeSquared)),
          alongY_(_mm_set1_ps(piece.alongY)), lengthSquared_(_mm_set1_ps(piece.lengthSquared)),
          normalY_(_mm_set1_ps(piece.normalY)), negativeNormalX_(_mm_set1_ps(-piece.normalX)),
          negativeNormalY_(_mm_set1_ps(-piece.normalY)),
          roundsFarEnd_(_mm_castsi128_ps(_mm_set1_epi32(piece.roundsFarEnd ? -1 : 0)))
    {
    }

    void cover(const Slice& slice, const Coverages& out) const
    {
        const __m128 rows = _mm_set1_ps(float(slice.rows));
        const __m128 sideAtFirst = _mm_set1_ps(slice.sideAtFirst);
        const __m128 alongAtFirst = _mm_set1_ps(slice.alongAtFirst);
        for (int k = 0; k < slice.rows; k += int(rowsAtOnce)) {
            // Most groups lie level with the piece between its ends, off them only a few.
            const __m128 down = rowsOf(k);
            const __m128 along = _mm_add_ps(alongAtFirst, _mm_mul_ps(down, alongY_));
            const __m128 levelled =
                _mm_and_ps(_mm_cmpgt_ps(along, _mm_setzero_ps()), _mm_cmplt_ps(along, lengthSquared_));
            const __m128 live = _mm_cmplt_ps(down, rows);
            if ((_mm_movemask_ps(levelled) | (_mm_movemask_ps(live) ^ 0xf)) == 0xf)
                level(k, down, sideAtFirst, live, out);
            else
                anywhere(k, down, along, levelled, slice, sideAtFirst, live, out);
        }
    }

private:
    static __m128 signBit() { return _mm_set1_ps(-0.0f); }
    static __m128 rowsOf(int k) { return _mm_add_ps(_mm_set1_ps(float(k)), groupSteps()); }

    // Rows all level with the piece between its ends: the distance is the one straight across
    // it, no root needed.
    void level(int k, __m128 down, __m128 sideAtFirst, __m128 live, const Coverages& out) const
    {
        const __m128 side = _mm_add_ps(sideAtFirst, _mm_mul_ps(down, normalY_));
        const __m128 across = _mm_andnot_ps(signBit(), side);
        const __m128 reached = _mm_and_ps(_mm_cmplt_ps(across, reach_), live);
        const __m128 coverage = _mm_and_ps(reached, levelCoverage(across));
        // Towards the piece: against the side the centre lies on; none on the line.
        const __m128 flip = _mm_and_ps(side, signBit());
        const __m128 off = _mm_cmpneq_ps(side, _mm_setzero_ps());
        merge(out, k, coverage, _mm_and_ps(_mm_xor_ps(flip, negativeNormalX_), off),
              _mm_and_ps(_mm_xor_ps(flip, negativeNormalY_), off));
    }

    // Rows anywhere: level with the piece as above, or off one end, where the distance is the
    // one to that end (only the last piece rounds its far end).
    void anywhere(int k, __m128 down, __m128 along, __m128 levelled, const Slice& slice, __m128 sideAtFirst,
                  __m128 live, const Coverages& out) const
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 past = _mm_cmpgt_ps(along, zero);

        const __m128 side = _mm_add_ps(sideAtFirst, _mm_mul_ps(down, normalY_));
        const __m128 across = _mm_andnot_ps(signBit(), side);
        const __m128 flip = _mm_and_ps(side, signBit());
        const __m128 off = _mm_cmpneq_ps(side, zero);

        const __m128 y = _mm_add_ps(_mm_set1_ps(slice.firstY), down);
        const __m128 endX = select(past, _mm_set1_ps(piece_.alongX - slice.x), _mm_set1_ps(-slice.x));
        const __m128 endY = select(past, _mm_sub_ps(alongY_, y), _mm_xor_ps(y, signBit()));
        const __m128 squared = _mm_add_ps(_mm_mul_ps(endX, endX), _mm_mul_ps(endY, endY));
        const __m128 distance = _mm_sqrt_ps(squared);
        const __m128 endCoverage = select(_mm_cmpgt_ps(squared, wholeSquared_), _mm_sub_ps(reach_, distance), one);
        const __m128 inverse = _mm_and_ps(_mm_cmpgt_ps(distance, zero), _mm_div_ps(one, distance));
        const __m128 endReached =
            _mm_and_ps(_mm_cmplt_ps(squared, reachSquared_), _mm_or_ps(_mm_cmple_ps(along, zero), roundsFarEnd_));

        const __m128 reached = _mm_and_ps(select(levelled, _mm_cmplt_ps(across, reach_), endReached), live);
        const __m128 coverage = _mm_and_ps(reached, select(levelled, levelCoverage(across), endCoverage));
        merge(out, k, coverage,
              select(levelled, _mm_and_ps(_mm_xor_ps(flip, negativeNormalX_), off), _mm_mul_ps(endX, inverse)),
              select(levelled, _mm_and_ps(_mm_xor_ps(flip, negativeNormalY_), off), _mm_mul_ps(endY, inverse)));
    }

    // Whole within one pixel of the line's middle, else how far the centre lies inside its edge.
    __m128 levelCoverage(__m128 across) const
    {
        return select(_mm_cmpgt_ps(across, partly_), _mm_sub_ps(reach_, across), _mm_set1_ps(1.0f));
    }

    // Adds the group's coverages (nought where the piece does not reach) to what its pixels
    // had. Pieces that meet cover the same part of a pixel near their joint, so the pixel keeps
    // the most either gives; pieces that pass it on opposite sides cover different parts of it,
    // which add up. An uncovered pixel takes the new coverage as it is, a nought leaves a pixel
    // as it was, and a wholly covered pixel stays so: the sum is held at one.
    static void merge(const Coverages& out, int k, __m128 coverage, __m128 wayX, __m128 wayY)
    {
        const __m128 covered = _mm_loadu_ps(out.band + k);
        if (_mm_movemask_ps(_mm_cmpeq_ps(covered, _mm_setzero_ps())) == 0xf) {
            // No piece was here yet, as for most pixels: they take the group's coverages and ways.
            _mm_storeu_ps(out.band + k, coverage);
            _mm_storeu_ps(out.towardsX + k, wayX);
            _mm_storeu_ps(out.towardsY + k, wayY);
            return;
        }
        const __m128 keptX = _mm_loadu_ps(out.towardsX + k);
        const __m128 keptY = _mm_loadu_ps(out.towardsY + k);
        // The cosine of the angle between the ways to the two pieces.
        const __m128 dot = _mm_add_ps(_mm_mul_ps(wayX, keptX), _mm_mul_ps(wayY, keptY));
        const __m128 opposite =
            _mm_min_ps(_mm_max_ps(_mm_xor_ps(dot, signBit()), _mm_setzero_ps()), _mm_set1_ps(1.0f));
        const __m128 weaker = _mm_min_ps(covered, coverage);
        const __m128 sum = _mm_add_ps(_mm_max_ps(covered, coverage), _mm_mul_ps(opposite, weaker));
        _mm_storeu_ps(out.band + k, _mm_min_ps(sum, _mm_set1_ps(1.0f)));
        // The way is read again only while the pixel is partly covered.
        const __m128 takesWay = _mm_cmpgt_ps(coverage, covered);
        _mm_storeu_ps(out.towardsX + k, select(takesWay, wayX, keptX));
        _mm_storeu_ps(out.towardsY + k, select(takesWay, wayY, keptY));
    }

    const Piece piece_;
    const __m128 reach_;
    const __m128 partly_;
    const __m128 reachSquared_;
    const __m128 wholeSquared_;
    const __m128 alongY_;
    const __m128 lengthSquared_;
    const __m128 normalY_;
    const __m128 negativeNormalX_;
    const __m128 negativeNormalY_;
    const __m128 roundsFarEnd_;
};
#else
// Adds what `piece` covers of the slice's rows, row by row.
void coverRows(const Piece& piece, const Slice& slice, const Reach& within, const Coverages& out)
{
    const float x = slice.x;
    const float firstY = slice.firstY;
    const float alongAtFirst = slice.alongAtFirst;
    const float sideAtFirst = slice.sideAtFirst;
    const int rows = slice.rows;
    float* const band = out.band;
    float* const towardsX = out.towardsX;
    float* const towardsY = out.towardsY;
    for (int k = 0; k < rows; ++k) {
        const float down = float(k);
        const float along = alongAtFirst + down * piece.alongY;
        float coverage = 1;
        float wayX = 0;
        float wayY = 0;
        if (along > 0 && along < piece.lengthSquared) {
            // Beside the piece: the distance is the one straight across it, no root needed.
            const float side = sideAtFirst + down * piece.normalY;
            const float distance = std::abs(side);
            if (distance >= within.reach) continue;
            if (distance > within.partly) {
                coverage = within.reach - distance;
                if (side > 0) {
                    wayX = -piece.normalX;
                    wayY = -piece.normalY;
                } else if (side < 0) {
                    wayX = piece.normalX;
                    wayY = piece.normalY;
                }
            }
        } else {
            // Off one end: the distance to that end.
            if (along > 0 && !piece.roundsFarEnd) continue;
            const float y = firstY + down;
            const float endX = along > 0 ? piece.alongX - x : -x;
            const float endY = along > 0 ? piece.alongY - y : -y;
            const float squared = endX * endX + endY * endY;
            if (squared >= within.squared) continue;
            if (squared > within.wholeSquared) {
                const float distance = std::sqrt(squared);
                coverage = within.reach - distance;
                const float inverse = distance > 0 ? 1 / distance : 0;
                wayX = endX * inverse;
                wayY = endY * inverse;
            }
        }
        float& covered = band[k];
        if (covered == 0) {
            covered = coverage;
            towardsX[k] = wayX;
            towardsY[k] = wayY;
            continue;
        }
        // A wholly covered pixel stays so; otherwise the pieces' ways decide what adds.
        if (covered >= 1 || coverage >= 1) {
            covered = 1;
            continue;
        }
        // The cosine of the angle between the ways to the two pieces.
        const float opposite = std::clamp(-(wayX * towardsX[k] + wayY * towardsY[k]), 0.0f, 1.0f);
        const float weaker = std::min(covered, coverage);
        if (coverage > covered) {
            towardsX[k] = wayX;
            towardsY[k] = wayY;
        }
        covered = std::min(1.0f, std::max(covered, coverage) + opposite * weaker);
    }
}
#endif

} // namespace

void LineRaster::measureLine(qreal radius)
{
    const int w = width_;
    const int h = height_;
    // A pixel is covered by how far its centre lies inside the line's edge, up to one: each
    // piece reaches the pixel centres within `reach` of it, a capsule, and covers those within
    // `reach - 1` wholly.
    const qreal reach = radius + 0.5;
    const qreal reachSquared = reach * reach;

    // Where each piece's capsule crosses each column's centre line: one interval, from the
    // piece's band and its round ends, so no pixel outside the capsule is visited. A piece's far
    // end is the next piece's near end, and what it covers there the next piece covers at least
    // as well, from the same side: only the last piece rounds its far end.
    lineTop_.assign(size_t(w), h);
    lineBottom_.assign(size_t(w), 0);
    // Column by column, each column `h` rows; nought between paints, as composing clears what it
    // reads, so only what the pieces reach is visited. The ways are read only where a piece was.
    const size_t cells = size_t(w) * size_t(h) + rowsAtOnce;
    if (lineBand_.size() < cells) {
        lineBand_.resize(cells, 0.0f);
        lineTowardsX_.resize(cells);
        lineTowardsY_.resize(cells);
    }
    // In single precision, relative to each piece's start: a few hundredths of a pixel off only
    // for a piece that reaches far outside the picture.
    const float reachF = float(reach);
    const Reach within{reachF, reachF * reachF, reachF - 1, reachF >= 1 ? (reachF - 1) * (reachF - 1) : -1.0f};
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const QPointF p = points_[i];
        const qreal runX = points_[i + 1].x() - p.x(); // never negative
        const qreal runY = points_[i + 1].y() - p.y();
        const qreal lengthSquared = runX * runX + runY * runY;
        const qreal length = std::sqrt(lengthSquared);
        const qreal inverseLength = length > 0 ? 1 / length : 0;
        const bool last = i + 2 == points_.size();
        const Piece piece{float(p.x()),
                          float(p.y()),
                          float(runX),
                          float(runY),
                          float(lengthSquared),
                          float(runY * inverseLength),
                          float(-runX * inverseLength),
                          last};
#if defined(__SSE2__)
        const PieceCover cover(piece, within);
#endif

        // Across the piece's band, y runs from centre - half to centre + half; level with a
        // point between its ends, from x · back + (0 or lengthSquared / runY) on.
        const bool slanted = runX > 0;
        const qreal slope = slanted ? runY / runX : 0;
        const qreal half = slanted ? reach * length / runX : 0;
        const qreal back = runY != 0 ? -runX / runY : 0;
        const qreal beyond = runY != 0 ? lengthSquared / runY : 0;
        const int firstColumn = int(std::clamp(std::ceil(p.x() - reach - 0.5), 0.0, qreal(w)));
        const int lastColumn = int(std::clamp(std::floor(p.x() + runX + reach - 0.5), -1.0, qreal(w - 1)));
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const qreal x = column + 0.5 - p.x(); // relative to the piece's start
            qreal low = INFINITY;
            qreal high = -INFINITY;
            if (slanted) {
                qreal from = x * slope - half;
                qreal to = x * slope + half;
                if (runY > 0) {
                    from = std::max(from, x * back);
                    to = std::min(to, x * back + beyond);
                } else if (runY < 0) {
                    from = std::max(from, x * back + beyond);
                    to = std::min(to, x * back);
                } else if (x < 0 || x > runX) {
                    to = -INFINITY;
                }
                if (from <= to) {
                    low = from;
                    high = to;
                }
            } else if (std::abs(x) < reach) {
                low = std::min<qreal>(0, runY); // upright: the side between its ends
                high = std::max<qreal>(0, runY);
            }
            const auto roundEnd = [&](qreal endX, qreal endY) {
                const qreal across = reachSquared - (x - endX) * (x - endX);
                if (across <= 0) return;
                const qreal root = std::sqrt(across);
                low = std::min(low, endY - root);
                high = std::max(high, endY + root);
            };
            roundEnd(0, 0);
            if (last) roundEnd(runX, runY);
            if (!(low <= high)) continue;
            const int firstRow = ceilWithin(low + p.y() - 0.5, h);
            const int lastRow = floorWithin(high + p.y() - 0.5, h - 1);
            if (firstRow > lastRow) continue;
            lineTop_[size_t(column)] = std::min(lineTop_[size_t(column)], firstRow);
            lineBottom_[size_t(column)] = std::max(lineBottom_[size_t(column)], lastRow + 1);
            const float centreX = float(column) + 0.5f - piece.startX;
            const float firstY = float(firstRow) + 0.5f - piece.startY;
            const Slice slice{centreX, firstY, centreX * piece.alongX + firstY * piece.alongY,
                              centreX * piece.normalX + firstY * piece.normalY, lastRow - firstRow + 1};
            const size_t start = size_t(column) * size_t(h) + size_t(firstRow);
            const Coverages out{lineBand_.data() + start, lineTowardsX_.data() + start, lineTowardsY_.data() + start};
#if defined(__SSE2__)
            cover.cover(slice, out);
#else
            coverRows(piece, slice, within, out);
#endif
        }
    }
}

} // namespace orvalis
