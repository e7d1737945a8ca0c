#pragma once

// The rasteriser's inner steps a group of rows at a time, written once for any lane width `L`:
// a type that names its float and integer vectors and the few operations used here. Each route
// includes this with its own lanes, inside an unnamed namespace, and compiles it for its own
// instructions, so no route's code is shared with another through the linker.
//
// Every step is the plain route's, lane by lane, in the same order and precision; rows outside a
// slice are worked out too and leave what they reach as it was.

#ifndef ORVALIS_LINE_RASTER_LANES
#error "include only from a route's own file, with its lanes"
#endif

// What one piece covers of a group of rows, and the way from each row's centre to the nearest
// point of the piece (a unit vector; zero on the line).
template <typename L>
struct GroupCover {
    typename L::F coverage;
    typename L::F wayX;
    typename L::F wayY;
};

// Adds what the pieces reaching a column cover there, a group of rows at a time: every piece
// reaching a group adds to its coverages in the pieces' order. Coverages of nought take whatever
// the next piece gives, as a group no piece reached yet takes the first one's.
template <typename L>
class ColumnFold {
    using F = typename L::F;
    using Cover = GroupCover<L>;

public:
    ColumnFold(const LineMeasure& m, const Reach& within)
        : reach_(L::set(within.reach)), partly_(L::set(within.partly)), reachSquared_(L::set(within.squared)),
          wholeSquared_(L::set(within.wholeSquared)), ways_(2 * m.columnStride)
    {
    }

    // The rows from `top`, the line's first row in the column, to before `bottom`; rows no piece
    // reaches stay nought. A group may start on any row, so a slice takes as few groups as its
    // rows fill, where groups on fixed bounds would take one more for most slices of a steep line.
    void operator()(const LineMeasure& m, int column, int top, int bottom) const
    {
        float* const out = m.coverages + size_t(column) * m.columnStride;
        const ColumnRun run = m.runs[column];
        const Slice* const slices = m.slices + run.slices;
        const Piece* const pieces = m.pieces + run.firstPiece;
        const size_t count = run.endPiece - run.firstPiece;
        if (bottom - top > 2 * L::count) {
            // A steep column: piece by piece, the coverages kept in the column (nought until a
            // piece reaches them) and the ways beside them.
            float* const wayX = ways_.data();
            float* const wayY = ways_.data() + m.columnStride;
            for (size_t i = 0; i < count; ++i) {
                const Slice& slice = slices[i];
                if (slice.rows <= 0) continue;
                // On a group's bound where that takes no more groups than starting on the slice's
                // first row: where the pieces' groups meet on the same rows, a group reads back
                // what the one before stored whole, which the processor hands on at once, and
                // not pieced together from two stores, which waits for both to be written.
                const int end = slice.firstRow + slice.rows;
                const int bound = slice.firstRow / L::count * L::count;
                const int from = (end - bound - 1) / L::count == (slice.rows - 1) / L::count ? bound : slice.firstRow;
                for (int row = from; row < end; row += L::count) {
                    const Cover kept{L::load(out + row), L::load(wayX + row), L::load(wayY + row)};
                    const Cover covered = merged(kept, coverOf(pieces[i], slice, row - slice.firstRow));
                    L::store(out + row, covered.coverage);
                    L::store(wayX + row, covered.wayX);
                    L::store(wayY + row, covered.wayY);
                }
            }
            return;
        }
        // One group or two, as most columns are: each group's coverages kept in registers, as
        // the first piece to reach it gives them, and added to by each after.
        for (int row = top; row < bottom; row += L::count) {
            const auto reaches = [&](const Slice& slice) {
                return slice.rows > 0 && slice.firstRow < row + L::count && slice.firstRow + slice.rows > row;
            };
            size_t i = 0;
            while (!reaches(slices[i])) ++i; // some piece reaches each of the column's groups
            Cover covered = coverOf(pieces[i], slices[i], row - slices[i].firstRow);
            for (++i; i < count; ++i) {
                if (reaches(slices[i])) covered = merged(covered, coverOf(pieces[i], slices[i], row - slices[i].firstRow));
            }
            L::store(out + row, covered.coverage);
        }
    }

private:
    static F signBit() { return L::set(-0.0f); }

    // What `piece` covers of the group of rows from `k` rows below the slice's first: nought in
    // rows outside the slice.
    Cover coverOf(const Piece& piece, const Slice& slice, int k) const
    {
        // Most groups lie level with the piece between its ends, off them only a few.
        const F alongY = L::set(piece.alongY);
        const F down = L::add(L::set(float(k)), L::steps());
        const F along = L::add(L::set(slice.alongAtFirst), L::mul(down, alongY));
        const F levelled = L::bitAnd(L::greater(along, L::zero()), L::less(along, L::set(piece.lengthSquared)));
        const F live = L::bitAnd(L::lessOrEqual(L::zero(), down), L::less(down, L::set(float(slice.rows))));
        const F side = L::add(L::set(slice.sideAtFirst), L::mul(down, L::set(piece.normalY)));
        const F across = L::bitAndNot(signBit(), side);
        // Towards the piece: against the side the centre lies on; none on the line.
        const F flip = L::bitAnd(side, signBit());
        const F off = L::notEqual(side, L::zero());
        const F levelX = L::bitAnd(L::bitXor(flip, L::set(-piece.normalX)), off);
        const F levelY = L::bitAnd(L::bitXor(flip, L::set(-piece.normalY)), off);
        if ((L::mask(levelled) | (L::mask(live) ^ L::allLanes)) == L::allLanes) {
            // Rows all level with the piece between its ends: the distance is the one straight
            // across it, no root needed.
            const F reached = L::bitAnd(L::less(across, reach_), live);
            return {L::bitAnd(reached, levelCoverage(across)), levelX, levelY};
        }
        // Rows anywhere: level with the piece as above, or off one end, where the distance is the
        // one to that end (only the last piece rounds its far end).
        const F zero = L::zero();
        const F one = L::set(1.0f);
        const F y = L::add(L::set(slice.firstY), down);
        // Towards the near end, or the far end past it where the piece rounds that too: a row past
        // the far end of any other piece is not reached, whatever its way.
        F endX = L::set(-slice.x);
        F endY = L::bitXor(y, signBit());
        F rounded = L::lessOrEqual(along, zero);
        if (piece.roundsFarEnd) {
            const F past = L::greater(along, zero);
            endX = L::select(past, L::set(piece.alongX - slice.x), endX);
            endY = L::select(past, L::sub(alongY, y), endY);
            rounded = L::allSet();
        }
        const F squared = L::add(L::mul(endX, endX), L::mul(endY, endY));
        const F distance = L::sqrt(squared);
        const F endCoverage = L::select(L::greater(squared, wholeSquared_), L::sub(reach_, distance), one);
        const F inverse = L::bitAnd(L::greater(distance, zero), L::div(one, distance));
        const F endReached = L::bitAnd(L::less(squared, reachSquared_), rounded);

        const F reached = L::bitAnd(L::select(levelled, L::less(across, reach_), endReached), live);
        return {L::bitAnd(reached, L::select(levelled, levelCoverage(across), endCoverage)),
                L::select(levelled, levelX, L::mul(endX, inverse)), L::select(levelled, levelY, L::mul(endY, inverse))};
    }

    // Whole within one pixel of the line's middle, else how far the centre lies inside its edge.
    F levelCoverage(F across) const
    {
        return L::select(L::greater(across, partly_), L::sub(reach_, across), L::set(1.0f));
    }

    // Adds a piece's coverages (nought where it does not reach) to what the pixels had. Pieces
    // that meet cover the same part of a pixel near their joint, so the pixel keeps the most
    // either gives; pieces that pass it on opposite sides cover different parts of it, which add
    // up. An uncovered pixel takes the new coverage and way as they are, a nought leaves a pixel
    // as it was, and a wholly covered pixel stays so: the sum is held at one. A pixel's way is
    // read only while it is partly covered.
    static Cover merged(const Cover& kept, const Cover& cover)
    {
        // The cosine of the angle between the ways to the two pieces.
        const F dot = L::add(L::mul(cover.wayX, kept.wayX), L::mul(cover.wayY, kept.wayY));
        const F opposite = L::min(L::max(L::bitXor(dot, signBit()), L::zero()), L::set(1.0f));
        const F weaker = L::min(kept.coverage, cover.coverage);
        const F sum = L::add(L::max(kept.coverage, cover.coverage), L::mul(opposite, weaker));
        const F takesWay = L::greater(cover.coverage, kept.coverage);
        return {L::min(sum, L::set(1.0f)), L::select(takesWay, cover.wayX, kept.wayX),
                L::select(takesWay, cover.wayY, kept.wayY)};
    }

    const F reach_;
    const F partly_;
    const F reachSquared_;
    const F wholeSquared_;
    mutable std::vector<float> ways_; // a steep column's, while it is measured
};

template <typename L>
void measurePieces(const LineMeasure& line)
{
    measurePiecesWith<ColumnFold<L>>(line, typename L::Columns());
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

// Source over the ground's pixels, a word per pixel: 255 less the source's alpha in both halves
// of each word multiplies red and blue, then alpha and green, as 16-bit lanes, which hold each
// product whole.
template <typename L>
void settleRow(const GroundRow& r)
{
    using I = typename L::I;
    const I row = L::setInt(r.row);
    const I redBlue = L::setInt(0x00ff00ff);
    const I half = L::setHalves(0x80);
    const I full = L::setInt(255);
    size_t c = 0;
    for (; c + L::count <= r.width; c += L::count) {
        const I source = L::loadInt(r.out + c);
        const I under = L::loadInt(r.under + c);
        const I clear = L::greaterInt(L::loadInt(r.clearAbove + c), row);
        const I blended = L::greaterInt(L::loadInt(r.plainFrom + c), row);
        I alpha = L::subInt(full, L::shiftRight(source, 24));
        alpha = L::bitOr(alpha, L::shiftLeft(alpha, 16));
        I rb = L::mulHalves(L::bitAnd(under, redBlue), alpha);
        I ag = L::mulHalves(L::bitAnd(L::shiftRight(under, 8), redBlue), alpha);
        rb = L::shiftHalvesRight(L::addHalves(L::addHalves(rb, L::shiftHalvesRight(rb, 8)), half), 8);
        ag = L::addHalves(L::addHalves(ag, L::shiftHalvesRight(ag, 8)), half);
        const I over = L::addInt(source, L::bitOr(rb, L::bitAndNot(redBlue, ag)));
        const I plain = L::loadInt(r.plainOver + c);
        const I notClear = L::bitAndNot(clear, L::bitOr(L::bitAnd(blended, over), L::bitAndNot(blended, plain)));
        L::storeInt(r.out + c, L::bitOr(L::bitAnd(clear, under), notClear));
    }
    settleRowFrom(r, c);
}

template <typename L>
const Route& laneRoute()
{
    static const Route route{measurePieces<L>, coverArea<L>, fillPlainRows<L>, blendColumns<L>, settleRow<L>};
    return route;
}
