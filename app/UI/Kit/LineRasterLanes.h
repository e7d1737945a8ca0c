#pragma once

// The rasteriser's inner steps a group of rows at a time, written once for any lane width `L`:
// a type that names its float and integer vectors and the few operations used here. Each route
// includes this with its own lanes, inside an unnamed namespace, and compiles it for its own
// instructions, so no route's code is shared with another through the linker.
//
// Every step is the plain route's, lane by lane, in the same order and precision; rows past a
// slice's end are worked out too and leave what they reach as it was.

#ifndef ORVALIS_LINE_RASTER_LANES
#error "include only from a route's own file, with its lanes"
#endif

template <typename L>
class PieceCover {
    using F = typename L::F;

public:
    PieceCover(const Piece& piece, const Reach& within)
        : piece_(piece), reach_(L::set(within.reach)), partly_(L::set(within.partly)),
          reachSquared_(L::set(within.squared)), wholeSquared_(L::set(within.wholeSquared)),
          alongY_(L::set(piece.alongY)), lengthSquared_(L::set(piece.lengthSquared)), normalY_(L::set(piece.normalY)),
          negativeNormalX_(L::set(-piece.normalX)), negativeNormalY_(L::set(-piece.normalY)),
          roundsFarEnd_(piece.roundsFarEnd ? L::allSet() : L::zero())
    {
    }

    // The groups start on the column's group bounds, as every piece's do (see Coverages), and
    // leave the rows before the slice's first as they were.
    void cover(const Slice& slice, const Coverages& whole) const
    {
        const Coverages out{whole.band + slice.start, whole.towardsX + slice.start, whole.towardsY + slice.start};
        const F rows = L::set(float(slice.rows));
        const F sideAtFirst = L::set(slice.sideAtFirst);
        const F alongAtFirst = L::set(slice.alongAtFirst);
        for (int k = -int(slice.start % L::count); k < slice.rows; k += L::count) {
            // Most groups lie level with the piece between its ends, off them only a few.
            const F down = L::add(L::set(float(k)), L::steps());
            const F along = L::add(alongAtFirst, L::mul(down, alongY_));
            const F levelled = L::bitAnd(L::greater(along, L::zero()), L::less(along, lengthSquared_));
            const F live = L::bitAnd(L::lessOrEqual(L::zero(), down), L::less(down, rows));
            if ((L::mask(levelled) | (L::mask(live) ^ L::allLanes)) == L::allLanes)
                level(k, down, sideAtFirst, live, out);
            else
                anywhere(k, down, along, levelled, slice, sideAtFirst, live, out);
        }
    }

private:
    static F signBit() { return L::set(-0.0f); }

    // Rows all level with the piece between its ends: the distance is the one straight across
    // it, no root needed.
    void level(int k, F down, F sideAtFirst, F live, const Coverages& out) const
    {
        const F side = L::add(sideAtFirst, L::mul(down, normalY_));
        const F across = L::bitAndNot(signBit(), side);
        const F reached = L::bitAnd(L::less(across, reach_), live);
        const F coverage = L::bitAnd(reached, levelCoverage(across));
        // Towards the piece: against the side the centre lies on; none on the line.
        const F flip = L::bitAnd(side, signBit());
        const F off = L::notEqual(side, L::zero());
        merge(out, k, coverage, L::bitAnd(L::bitXor(flip, negativeNormalX_), off),
              L::bitAnd(L::bitXor(flip, negativeNormalY_), off));
    }

    // Rows anywhere: level with the piece as above, or off one end, where the distance is the
    // one to that end (only the last piece rounds its far end).
    void anywhere(int k, F down, F along, F levelled, const Slice& slice, F sideAtFirst, F live,
                  const Coverages& out) const
    {
        const F zero = L::zero();
        const F one = L::set(1.0f);
        const F past = L::greater(along, zero);

        const F side = L::add(sideAtFirst, L::mul(down, normalY_));
        const F across = L::bitAndNot(signBit(), side);
        const F flip = L::bitAnd(side, signBit());
        const F off = L::notEqual(side, zero);

        const F y = L::add(L::set(slice.firstY), down);
        const F endX = L::select(past, L::set(piece_.alongX - slice.x), L::set(-slice.x));
        const F endY = L::select(past, L::sub(alongY_, y), L::bitXor(y, signBit()));
        const F squared = L::add(L::mul(endX, endX), L::mul(endY, endY));
        const F distance = L::sqrt(squared);
        const F endCoverage = L::select(L::greater(squared, wholeSquared_), L::sub(reach_, distance), one);
        const F inverse = L::bitAnd(L::greater(distance, zero), L::div(one, distance));
        const F endReached =
            L::bitAnd(L::less(squared, reachSquared_), L::bitOr(L::lessOrEqual(along, zero), roundsFarEnd_));

        const F reached = L::bitAnd(L::select(levelled, L::less(across, reach_), endReached), live);
        const F coverage = L::bitAnd(reached, L::select(levelled, levelCoverage(across), endCoverage));
        merge(out, k, coverage,
              L::select(levelled, L::bitAnd(L::bitXor(flip, negativeNormalX_), off), L::mul(endX, inverse)),
              L::select(levelled, L::bitAnd(L::bitXor(flip, negativeNormalY_), off), L::mul(endY, inverse)));
    }

    // Whole within one pixel of the line's middle, else how far the centre lies inside its edge.
    F levelCoverage(F across) const
    {
        return L::select(L::greater(across, partly_), L::sub(reach_, across), L::set(1.0f));
    }

    // Adds the group's coverages (nought where the piece does not reach) to what its pixels
    // had. Pieces that meet cover the same part of a pixel near their joint, so the pixel keeps
    // the most either gives; pieces that pass it on opposite sides cover different parts of it,
    // which add up. An uncovered pixel takes the new coverage as it is, a nought leaves a pixel
    // as it was, and a wholly covered pixel stays so: the sum is held at one.
    static void merge(const Coverages& out, int k, F coverage, F wayX, F wayY)
    {
        const F covered = L::load(out.band + k);
        if (L::mask(L::equal(covered, L::zero())) == L::allLanes) {
            // No piece was here yet, as for most pixels: they take the group's coverages and ways.
            L::store(out.band + k, coverage);
            L::store(out.towardsX + k, wayX);
            L::store(out.towardsY + k, wayY);
            return;
        }
        const F keptX = L::load(out.towardsX + k);
        const F keptY = L::load(out.towardsY + k);
        // The cosine of the angle between the ways to the two pieces.
        const F dot = L::add(L::mul(wayX, keptX), L::mul(wayY, keptY));
        const F opposite = L::min(L::max(L::bitXor(dot, signBit()), L::zero()), L::set(1.0f));
        const F weaker = L::min(covered, coverage);
        const F sum = L::add(L::max(covered, coverage), L::mul(opposite, weaker));
        L::store(out.band + k, L::min(sum, L::set(1.0f)));
        // The way is read again only while the pixel is partly covered.
        const F takesWay = L::greater(coverage, covered);
        L::store(out.towardsX + k, L::select(takesWay, wayX, keptX));
        L::store(out.towardsY + k, L::select(takesWay, wayY, keptY));
    }

    const Piece piece_;
    const F reach_;
    const F partly_;
    const F reachSquared_;
    const F wholeSquared_;
    const F alongY_;
    const F lengthSquared_;
    const F normalY_;
    const F negativeNormalX_;
    const F negativeNormalY_;
    const F roundsFarEnd_;
};

template <typename L>
void measurePieces(const LineMeasure& line)
{
    measurePiecesWith<PieceCover<L>>(line, typename L::Columns());
}

template <typename L>
void coverArea(const AreaColumns& a)
{
    using F = typename L::F;
    const F bottom = L::set(a.bottom);
    const F zero = L::zero();
    const F one = L::set(1.0f);
    const F shareOfOne = L::set(1.0f / areaSamples); // a power of two: exact
    const F groupRows = L::set(float(L::count));
    for (int column = 0; column < a.width; ++column) {
        const int top = a.top[column];
        const int rows = a.full[column] - top;
        if (rows <= 0) continue;
        float* const band = a.band + a.offset[column];
        F heights[areaSamples];
        for (size_t k = 0; k < areaSamples; ++k) heights[k] = L::set(a.heights[size_t(column) * areaSamples + k]);
        F rowTop = L::add(L::set(float(top)), L::steps()); // whole numbers: exact as they step on
        for (int k = 0; k < rows; k += L::count, rowTop = L::add(rowTop, groupRows)) {
            const F rowBottom = L::min(L::add(rowTop, one), bottom);
            F covered = zero;
            for (const F height : heights) {
                const F part = L::sub(rowBottom, L::max(rowTop, height));
                covered = L::add(covered, L::min(L::max(part, zero), one));
            }
            L::store(band + k, L::mul(covered, shareOfOne));
        }
    }
}

// One channel of a group of pixels, rounded as the plain route rounds it, in its place in the
// pixels' words.
template <typename L, int shift>
typename L::I channelOf(typename L::F line, typename L::F lineShare, const float* area, typename L::F under)
{
    const typename L::F mixed = L::add(L::mul(line, lineShare), L::mul(L::load(area), under));
    const typename L::F scaled = L::add(L::mul(L::min(mixed, L::set(1.0f)), L::set(255.0f)), L::set(0.5f));
    return L::shiftLeft(L::truncated(scaled), shift);
}

// Column by column; rows past a column's last blended one are worked out in its last group too,
// from what lies past the column's coverages and colours (each has room for a group past its
// end), and not stored; the line's coverages there are nought and stay so.
template <typename L>
void blendColumns(const BlendColumns& c)
{
    using F = typename L::F;
    // All in locals: the stores below could reach the fields as far as the compiler knows.
    const std::array<const float*, 4> area = *c.rowArea;
    const float* const aboveBaseline = c.rowAboveBaseline;
    float* const lineColumns = c.lineCoverage;
    const size_t lineStride = c.lineStride;
    const float* const areaBand = c.areaBand;
    const int* const areaOffset = c.areaOffset;
    const int* const areaTops = c.areaTop;
    const int* const areaFulls = c.areaFull;
    const float* const areaShare = c.areaShare;
    const int* const clearAbove = c.clearAbove;
    const int* const plainFrom = c.plainFrom;
    const int width = c.width;
    uchar* const bits = c.bits;
    const qsizetype stride = c.stride;
    const F blue = L::set(c.line[0]);
    const F green = L::set(c.line[1]);
    const F red = L::set(c.line[2]);
    const F alpha = L::set(c.line[3]);
    const F one = L::set(1.0f);
    for (int column = 0; column < width; ++column) {
        float* const lineCoverage = lineColumns + size_t(column) * lineStride;
        const float* const band = areaBand + areaOffset[column];
        const int areaTop = areaTops[column];
        const int areaFull = areaFulls[column];
        const int to = plainFrom[column];
        uchar* const first = bits + size_t(column) * sizeof(QRgb);
        const F share = L::set(areaShare[column]);
        // The area's coverages of a group: none above its top, its partly covered rows, then its
        // share of each row above the baseline.
        const auto areaCoverage = [&](int row) {
            if (row >= areaFull) return L::mul(share, L::load(aboveBaseline + row));
            if (row + L::count <= areaTop) return L::zero();
            const F partly = L::load(band + (row - areaTop));
            if (row >= areaTop && row + L::count <= areaFull) return partly;
            const F rows = L::add(L::set(float(row)), L::steps());
            const F shared = L::mul(share, L::load(aboveBaseline + row));
            return L::bitAnd(L::lessOrEqual(L::set(float(areaTop)), rows),
                             L::select(L::less(rows, L::set(float(areaFull))), partly, shared));
        };
        for (int row = clearAbove[column]; row < to; row += L::count) {
            const F lineShare = L::load(lineCoverage + row);
            L::store(lineCoverage + row, L::zero());
            const F under = L::mul(areaCoverage(row), L::sub(one, L::mul(alpha, lineShare)));
            const typename L::I pixels =
                L::bitOr(L::bitOr(channelOf<L, 0>(blue, lineShare, area[0] + row, under),
                                  channelOf<L, 8>(green, lineShare, area[1] + row, under)),
                         L::bitOr(channelOf<L, 16>(red, lineShare, area[2] + row, under),
                                  channelOf<L, 24>(alpha, lineShare, area[3] + row, under)));
            L::storeDown(pixels, first + row * stride, stride, std::min(L::count, to - row));
        }
    }
}

// Rows clear or plain in every column whole, a run of columns at a time; then the rest a group of
// columns at a time, down the rows: clear pixels, then plain ones in their row's colour from where
// no column of the group is clear on, past the rows that every column of the group blends.
// Blending replaces what lands in its rows: above the group's first plain row they are left
// clear, and where some columns are clear and others plain the rest take the plain colour.
template <typename L>
void fillPlainRows(const PlainRows& p)
{
    using I = typename L::I;
    const qsizetype stride = p.stride;
    const int width = p.width;
    const auto fillRow = [&](int row, QRgb pixel) {
        QRgb* const line = reinterpret_cast<QRgb*>(p.bits + row * stride);
        const I pixels = L::setInt(int(pixel));
        int column = 0;
        for (; column + L::count <= width; column += L::count) L::storeInt(line + column, pixels);
        for (; column < width; ++column) line[column] = pixel;
    };
    const int clearTop = p.clearEverywhere;
    const int plainBottom = p.plainEverywhere;
    for (int row = 0; row < clearTop; ++row) fillRow(row, 0);
    for (int row = plainBottom; row < p.height; ++row) fillRow(row, p.rowPlain[row]);
    int column = 0;
    for (; column + L::count <= width; column += L::count) {
        int clearHigh = 0;
        int plainLow = p.height;
        for (int i = column; i < column + L::count; ++i) {
            clearHigh = std::max(clearHigh, p.clearAbove[i]);
            plainLow = std::min(plainLow, p.plainFrom[i]);
        }
        int row = clearTop;
        uchar* at = p.bits + row * stride + size_t(column) * sizeof(QRgb);
        for (const int end = std::min(clearHigh, plainLow); row < end; ++row, at += stride)
            L::storeInt(at, L::setInt(0));
        const I clearAbove = L::loadInt(p.clearAbove + column);
        for (; row < clearHigh; ++row, at += stride) {
            const I clear = L::greaterInt(clearAbove, L::setInt(row));
            L::storeInt(at, L::bitAndNot(clear, L::setInt(int(p.rowPlain[row]))));
        }
        if (row < plainLow) {
            at += (plainLow - row) * stride;
            row = plainLow;
        }
        for (; row < plainBottom; ++row, at += stride) L::storeInt(at, L::setInt(int(p.rowPlain[row])));
    }
    for (; column < width; ++column) {
        uchar* const first = p.bits + size_t(column) * sizeof(QRgb);
        for (int row = clearTop; row < p.clearAbove[column]; ++row) *reinterpret_cast<QRgb*>(first + row * stride) = 0;
        for (int row = p.plainFrom[column]; row < plainBottom; ++row)
            *reinterpret_cast<QRgb*>(first + row * stride) = p.rowPlain[row];
    }
}

template <typename L>
const Route& laneRoute()
{
    static const Route route{measurePieces<L>, coverArea<L>, fillPlainRows<L>, blendColumns<L>};
    return route;
}
