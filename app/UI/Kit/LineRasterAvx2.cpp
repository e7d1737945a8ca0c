/*
 * Supplies the AVX2 route for the rasteriser's inner steps, or none. EightLanes wraps each
 * eight-float or eight-int operation that the lane template in LineRasterLanes.h needs, and names
 * FourColumnsAtOnce as its column step. `eightRowRoute` hands out that template's route for
 * EightLanes. FourColumnsAtOnce finds each piece's row span at four column centres in double
 * precision, then writes each column's Slice in float through `sliceAt`. The columns for piece `i`
 * come from `m.columns[i]`.
 */
#include "app/UI/Kit/LineRasterSteps.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// The rasteriser's inner steps eight rows at a time, for processors with AVX2. The build targets
// plain x86-64, so only what follows is compiled for AVX2 and it is chosen at run time. Never
// for FMA: a fused multiply-add rounds once where the other routes round twice.

namespace orvalis::LineRasterSteps {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace {

#define ORVALIS_LINE_RASTER_LANES
#include "app/UI/Kit/LineRasterColumnReach.h"

// The slices of four columns at once: columnRows' and sliceOf's steps lane by lane, in the same
// precision and order, so the same slices. Most pieces reach three to five columns.
struct FourColumnsAtOnce {
    using D = __m256d;

    // Covers the columns from first to last in steps of four. With first 2 and last 8, the calls
    // start at 2 and at 6, and the second writes only columns 6, 7 and 8, because sliceFour stores
    // no lane past `last`. A piece whose first column lies past its last gets no slices.
    void operator()(const LineMeasure& m, const PieceReach& r, const Piece& piece, size_t i) const
    {
        // The first four columns apart from the rest: most pieces reach no more, and a loop over
        // them all keeps every value its passes share, more than the registers hold.
        const int first = m.columns[i].first;
        const int last = m.columns[i].last;
        if (first > last) return;
        fourColumns(m, r, piece, i, first, last);
        for (int column = first + 4; column <= last; column += 4) fourColumns(m, r, piece, i, column, last);
    }

private:
    // The slices of the four columns from `column` on, none past `last`.
    __attribute__((always_inline)) static void fourColumns(const LineMeasure& m, const PieceReach& r, const Piece& piece,
                                                           size_t i, int column, int last)
    {
        const D zero = _mm256_setzero_pd();
        const D inf = _mm256_set1_pd(INFINITY);
        const D negInf = _mm256_set1_pd(-INFINITY);
        const D slope = _mm256_set1_pd(r.slope);
        const D half = _mm256_set1_pd(r.half);
        const D back = _mm256_set1_pd(r.back);
        const D beyond = _mm256_set1_pd(r.beyond);
        const D reachSquared = _mm256_set1_pd(r.reachSquared);
        const D startY = _mm256_set1_pd(r.startY);
        const D height = _mm256_set1_pd(r.height);
        // Each lane takes the centre of column column + lane, plus 0.5, and measures it from the
        // piece's start x.
        const D centre = _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(column), _mm256_setr_pd(0, 1, 2, 3)),
                                       _mm256_set1_pd(0.5));
        const D x = _mm256_sub_pd(centre, _mm256_set1_pd(r.startX));
        D low = inf;
        D high = negInf;
        // min(v, a) and max(v, a) pick a on a tie, as std::min(a, v) and std::max(a, v) do.
        if (r.runX > 0) {
            // A piece that moves right spans x·slope ± half at this centre. For a rising or
            // falling piece, that span is clipped between x·back and x·back + beyond, and the sign
            // of runY picks which of these bounds the top and which the bottom.
            D from = _mm256_sub_pd(_mm256_mul_pd(x, slope), half);
            D to = _mm256_add_pd(_mm256_mul_pd(x, slope), half);
            const D level = _mm256_mul_pd(x, back);
            if (r.runY > 0) {
                from = _mm256_max_pd(level, from);
                to = _mm256_min_pd(_mm256_add_pd(level, beyond), to);
            } else if (r.runY < 0) {
                from = _mm256_max_pd(_mm256_add_pd(level, beyond), from);
                to = _mm256_min_pd(level, to);
            } else {
                // A level piece marks lanes left of its start or right of its far end with an
                // upper bound of minus infinity, so those lanes get no straight span.
                const D outside = _mm256_or_pd(_mm256_cmp_pd(x, zero, _CMP_LT_OQ),
                                               _mm256_cmp_pd(x, _mm256_set1_pd(r.runX), _CMP_GT_OQ));
                to = _mm256_blendv_pd(to, negInf, outside);
            }
            // A lane whose bounds cross gets low = +inf and high = −inf, so only the round ends
            // below can give it rows.
            const D ordered = _mm256_cmp_pd(from, to, _CMP_LE_OQ);
            low = _mm256_blendv_pd(inf, from, ordered);
            high = _mm256_blendv_pd(negInf, to, ordered);
        } else {
            // ANDNOT with −0.0 clears the sign bit, which gives |x|. Lanes within reach of the
            // upright piece span from min(0, runY) to max(0, runY).
            const D near = _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), x), _mm256_set1_pd(r.reach),
                                         _CMP_LT_OQ);
            low = _mm256_blendv_pd(inf, _mm256_set1_pd(std::min<qreal>(0, r.runY)), near);
            high = _mm256_blendv_pd(negInf, _mm256_set1_pd(std::max<qreal>(0, r.runY)), near);
        }
        // Widens a lane's span by the circle of squared radius reachSquared around an end. Where
        // reachSquared − offset² is positive, the span grows to endY ± its root. Masking that
        // value before the square root keeps negative values, and so NaNs, out of sqrt. With
        // reachSquared 4 and offset 1, the span reaches endY ± 1.732.
        const auto roundEnd = [&](D offset, D endY) {
            const D across = _mm256_sub_pd(reachSquared, _mm256_mul_pd(offset, offset));
            const D inside = _mm256_cmp_pd(across, zero, _CMP_GT_OQ);
            const D root = _mm256_sqrt_pd(_mm256_and_pd(across, inside));
            low = _mm256_blendv_pd(low, _mm256_min_pd(_mm256_sub_pd(endY, root), low), inside);
            high = _mm256_blendv_pd(high, _mm256_max_pd(_mm256_add_pd(endY, root), high), inside);
        };
        // Every piece rounds its start, but only the last piece also rounds its far end. A point
        // two pieces share therefore gets its round end once, from the piece that starts there.
        roundEnd(x, zero);
        if (r.last) roundEnd(_mm256_sub_pd(x, _mm256_set1_pd(r.runX)), _mm256_set1_pd(r.runY));
        // As ceilWithin and floorWithin round and hold them.
        const D half1 = _mm256_set1_pd(0.5);
        // A row is inside when its centre lies in the span. For low + startY = 3.2 and high +
        // startY = 5.6, the rows run from ceil(2.7) = 3 to floor(5.1) = 5. An empty lane, with low
        // = +inf and high = −inf, clamps to rows height and −1, so its first row lies past its
        // last.
        const D firstRow = _mm256_min_pd(
            _mm256_max_pd(_mm256_ceil_pd(_mm256_sub_pd(_mm256_add_pd(low, startY), half1)), zero), height);
        const D lastRow =
            _mm256_min_pd(_mm256_max_pd(_mm256_floor_pd(_mm256_sub_pd(_mm256_add_pd(high, startY), half1)),
                                        _mm256_set1_pd(-1.0)),
                          _mm256_sub_pd(height, _mm256_set1_pd(1.0)));
        // The row numbers are already whole and clamped, so the conversion to four 32-bit ints
        // does not depend on the rounding mode.
        sliceFour(m, piece, i, column, last, _mm256_cvtpd_epi32(firstRow), _mm256_cvtpd_epi32(lastRow));
    }

    // Piece `i`'s slices of the four columns from `column` on, none past `last`.
    static void sliceFour(const LineMeasure& m, const Piece& piece, size_t i, int column, int last, __m128i firstRow,
                          __m128i lastRow)
    {
        // Done in float, as the slices hold them. For each lane this finds the centre's x, the
        // first row's centre y, both measured from the piece's start, and their projections on the
        // piece's along and normal directions.
        const __m128i columns = _mm_add_epi32(_mm_set1_epi32(column), _mm_setr_epi32(0, 1, 2, 3));
        const __m128i empty = _mm_cmpgt_epi32(firstRow, lastRow);
        const __m128i below = _mm_add_epi32(lastRow, _mm_set1_epi32(1));

        const __m128 half = _mm_set1_ps(0.5f);
        __m128 centreX = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(columns), half), _mm_set1_ps(piece.startX));
        __m128 firstY = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(firstRow), half), _mm_set1_ps(piece.startY));
        __m128 along = _mm_add_ps(_mm_mul_ps(centreX, _mm_set1_ps(piece.alongX)),
                                  _mm_mul_ps(firstY, _mm_set1_ps(piece.alongY)));
        __m128 side = _mm_add_ps(_mm_mul_ps(centreX, _mm_set1_ps(piece.normalX)),
                                 _mm_mul_ps(firstY, _mm_set1_ps(piece.normalY)));
        // The transpose turns four vectors, each holding one field for all four lanes, into four
        // vectors, each holding one lane's four fields in Slice's order.
        _MM_TRANSPOSE4_PS(centreX, firstY, along, side);
        const __m128 heads[4]{centreX, firstY, along, side}; // each lane's first four fields
        // Each lane's first row and its count, none where it reaches no row.
        const __m128i rows = _mm_andnot_si128(empty, _mm_sub_epi32(below, firstRow));
        // Interleaving gives pairs of first row and count, lane by lane. Each tail holds one
        // lane's pair in its low 64 bits.
        const __m128i low = _mm_unpacklo_epi32(firstRow, rows);
        const __m128i high = _mm_unpackhi_epi32(firstRow, rows);
        const __m128i tails[4]{low, _mm_unpackhi_epi64(low, low), high, _mm_unpackhi_epi64(high, high)};
        static_assert(offsetof(Slice, x) == 0 && offsetof(Slice, firstY) == 4 && offsetof(Slice, alongAtFirst) == 8
                      && offsetof(Slice, sideAtFirst) == 12 && offsetof(Slice, firstRow) == 16
                      && offsetof(Slice, rows) == 20 && sizeof(Slice) == 24);
        for (int lane = 0; lane < std::min(4, last - column + 1); ++lane) {
            Slice& slice = sliceAt(m, i, column + lane);
            _mm_storeu_ps(&slice.x, heads[lane]);
            // Eight bytes: firstRow at offset 16 and rows at offset 20, as the static_assert above
            // pins them.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(&slice.firstRow), tails[lane]);
        }
    }
};

// The eight-lane operations that laneRoute is built from, with FourColumnsAtOnce as its column
// step.
struct EightLanes {
    using F = __m256;
    using I = __m256i;
    static constexpr int count = 8;
    static constexpr int allLanes = 0xff;
    using Columns = FourColumnsAtOnce;

    static F set(float value) { return _mm256_set1_ps(value); }
    static F zero() { return _mm256_setzero_ps(); }
    static F allSet() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
    static F steps() { return _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7); }
    static F load(const float* at) { return _mm256_loadu_ps(at); }
    static void store(float* at, F value) { _mm256_storeu_ps(at, value); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F div(F a, F b) { return _mm256_div_ps(a, b); }
    static F sqrt(F a) { return _mm256_sqrt_ps(a); }
    static F min(F a, F b) { return _mm256_min_ps(a, b); }
    static F max(F a, F b) { return _mm256_max_ps(a, b); }
    static F bitAnd(F a, F b) { return _mm256_and_ps(a, b); }
    static F bitOr(F a, F b) { return _mm256_or_ps(a, b); }
    static F bitXor(F a, F b) { return _mm256_xor_ps(a, b); }
    static F bitAndNot(F a, F b) { return _mm256_andnot_ps(a, b); }
    static F greater(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static F less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static F lessOrEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static F equal(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static F notEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
    // blendv takes its second operand where the mask's sign bit is set, so the operands are
    // swapped to return ifSet there.
    static F select(F mask, F ifSet, F otherwise) { return _mm256_blendv_ps(otherwise, ifSet, mask); }
    static int mask(F a) { return _mm256_movemask_ps(a); }

    static I setInt(int value) { return _mm256_set1_epi32(value); }
    static I loadInt(const void* at) { return _mm256_loadu_si256(static_cast<const I*>(at)); }
    static void storeInt(void* at, I value) { _mm256_storeu_si256(static_cast<I*>(at), value); }
    static I greaterInt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static I bitAnd(I a, I b) { return _mm256_and_si256(a, b); }
    static I bitOr(I a, I b) { return _mm256_or_si256(a, b); }
    static I bitAndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
    // Reading the ints as floats takes each lane's top bit, so a lane set by a compare gives a 1
    // bit.
    static int maskInt(I a) { return _mm256_movemask_ps(_mm256_castsi256_ps(a)); }
    static I truncated(F a) { return _mm256_cvttps_epi32(a); }
    // The count goes through an xmm register because it is only known at run time. A count of 32
    // or more zeroes every lane.
    static I shiftLeft(I a, int bits) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(bits)); }
    static I addInt(I a, I b) { return _mm256_add_epi32(a, b); }
    static I subInt(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I shiftRight(I a, int bits) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(bits)); }
    // The same on each word's two 16-bit halves.
    static I setHalves(short value) { return _mm256_set1_epi16(value); }
    static I addHalves(I a, I b) { return _mm256_add_epi16(a, b); }
    static I mulHalves(I a, I b) { return _mm256_mullo_epi16(a, b); } // the low 16 bits of each product
    static I shiftHalvesRight(I a, int bits) { return _mm256_srl_epi16(a, _mm_cvtsi32_si128(bits)); }

    // Writes lane i's 32-bit word to at + i·stride for the first `rows` lanes, so a group goes
    // down one pixel column of rows. The aligned array is needed because _mm256_store_si256
    // requires 32-byte alignment.
    static void storeDown(I words, uchar* at, qsizetype stride, int rows)
    {
        alignas(32) quint32 lanes[count];
        _mm256_store_si256(reinterpret_cast<I*>(lanes), words);
        if (rows == count) { // as most groups are: no count to check on the way
            for (int i = 0; i < count; ++i, at += stride) *reinterpret_cast<quint32*>(at) = lanes[i];
            return;
        }
        for (int i = 0; i < rows; ++i, at += stride) *reinterpret_cast<quint32*>(at) = lanes[i];
    }
};

#include "app/UI/Kit/LineRasterLanes.h"
#undef ORVALIS_LINE_RASTER_LANES

} // namespace
#pragma GCC pop_options

// The processor is asked once, on the first call. A null route means AVX2 is not here, and the
// caller takes another route.
const Route* eightRowRoute()
{
    static const bool here = __builtin_cpu_supports("avx2");
    return here ? &laneRoute<EightLanes>() : nullptr;
}
#else
// Builds for other processors or compilers never have this route.
const Route* eightRowRoute()
{
    return nullptr;
}
#endif

} // namespace orvalis::LineRasterSteps
