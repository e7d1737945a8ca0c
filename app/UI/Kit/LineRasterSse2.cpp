/*
 * Gives the line rasteriser a route that works four rows at once with SSE2. FourLanes wraps the
 * 128-bit intrinsics under the names the shared lane code uses. The lane headers are included
 * inside an anonymous namespace with ORVALIS_LINE_RASTER_LANES defined, and they build the route's
 * steps from FourLanes. Where the compiler does not target SSE2, fourRowRoute returns null
 * instead.
 */
#include "app/UI/Kit/LineRasterSteps.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The rasteriser's inner steps four rows at a time, where SSE2 is there (always, on x86-64).

namespace orvalis::LineRasterSteps {

#if defined(__SSE2__)
namespace {

#define ORVALIS_LINE_RASTER_LANES
#include "app/UI/Kit/LineRasterColumnReach.h"

struct FourLanes {
    using F = __m128;
    using I = __m128i;
    // Four floats or four 32-bit words fill one 128-bit register.
    static constexpr int count = 4;
    // The value mask() gives when every lane's sign bit is set, one bit per lane: four true
    // compares give 0b1111.
    static constexpr int allLanes = 0xf;
    using Columns = ColumnByColumn;

    static F set(float value) { return _mm_set1_ps(value); }
    static F zero() { return _mm_setzero_ps(); }
    // Every bit set in every lane, like a compare that is true everywhere, so it can serve as a
    // mask for select and the bit operations.
    static F allSet() { return _mm_castsi128_ps(_mm_set1_epi32(-1)); }
    static F steps() { return _mm_setr_ps(0, 1, 2, 3); } // the rows of a group, counted from its first
    static F load(const float* at) { return _mm_loadu_ps(at); }
    static void store(float* at, F value) { _mm_storeu_ps(at, value); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F div(F a, F b) { return _mm_div_ps(a, b); }
    static F sqrt(F a) { return _mm_sqrt_ps(a); }
    static F min(F a, F b) { return _mm_min_ps(a, b); }
    static F max(F a, F b) { return _mm_max_ps(a, b); }
    static F bitAnd(F a, F b) { return _mm_and_ps(a, b); }
    static F bitOr(F a, F b) { return _mm_or_ps(a, b); }
    static F bitXor(F a, F b) { return _mm_xor_ps(a, b); }
    static F bitAndNot(F a, F b) { return _mm_andnot_ps(a, b); } // b without a's bits
    static F greater(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static F less(F a, F b) { return _mm_cmplt_ps(a, b); }
    static F lessOrEqual(F a, F b) { return _mm_cmple_ps(a, b); }
    static F equal(F a, F b) { return _mm_cmpeq_ps(a, b); }
    static F notEqual(F a, F b) { return _mm_cmpneq_ps(a, b); }
    // A bitwise blend. A lane whose mask is all ones takes ifSet, and an all-zero lane takes
    // otherwise. The mask needs whole-lane values, as the compares give, or the two values' bits
    // would mix.
    static F select(F mask, F ifSet, F otherwise) { return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, otherwise)); }
    // Packs each lane's sign bit into bits 0 to 3, with lane 0 lowest.
    static int mask(F a) { return _mm_movemask_ps(a); }

    static I setInt(int value) { return _mm_set1_epi32(value); }
    static I loadInt(const void* at) { return _mm_loadu_si128(static_cast<const I*>(at)); }
    static void storeInt(void* at, I value) { _mm_storeu_si128(static_cast<I*>(at), value); }
    static I greaterInt(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static I bitAnd(I a, I b) { return _mm_and_si128(a, b); }
    static I bitOr(I a, I b) { return _mm_or_si128(a, b); }
    static I bitAndNot(I a, I b) { return _mm_andnot_si128(a, b); }
    // The same for integer lanes, by a bit cast with no conversion.
    static int maskInt(I a) { return _mm_movemask_ps(_mm_castsi128_ps(a)); }
    // Rounds toward zero: 2.7 gives 2 and -2.7 gives -2.
    static I truncated(F a) { return _mm_cvttps_epi32(a); }
    static I shiftLeft(I a, int bits) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(bits)); }
    static I addInt(I a, I b) { return _mm_add_epi32(a, b); }
    static I subInt(I a, I b) { return _mm_sub_epi32(a, b); }
    // A logical shift, so zeros come in at the top.
    static I shiftRight(I a, int bits) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(bits)); }
    // The same on each word's two 16-bit halves.
    static I setHalves(short value) { return _mm_set1_epi16(value); }
    // Each 16-bit sum wraps modulo 65536.
    static I addHalves(I a, I b) { return _mm_add_epi16(a, b); }
    static I mulHalves(I a, I b) { return _mm_mullo_epi16(a, b); } // the low 16 bits of each product
    static I shiftHalvesRight(I a, int bits) { return _mm_srl_epi16(a, _mm_cvtsi32_si128(bits)); }

    // The lanes' words into the same column of successive rows.
    static void storeDown(I words, uchar* at, qsizetype stride, int rows)
    {
        // Each pass writes the low lane as one 32-bit word to this row. It then shifts the
        // register down four bytes, so the next lane becomes the low one. Because the byte shift
        // fills with zeros, rows past the fourth get zero words.
        for (int i = 0; i < rows; ++i, at += stride) {
            *reinterpret_cast<quint32*>(at) = quint32(_mm_cvtsi128_si32(words));
            words = _mm_srli_si128(words, 4);
        }
    }
};

#include "app/UI/Kit/LineRasterLanes.h"
#undef ORVALIS_LINE_RASTER_LANES

} // namespace

const Route* fourRowRoute()
{
    // Built from FourLanes by the lane header included above.
    return &laneRoute<FourLanes>();
}
#else
const Route* fourRowRoute()
{
    // Null tells callers there is no four-row route in this build.
    return nullptr;
}
#endif

} // namespace orvalis::LineRasterSteps
