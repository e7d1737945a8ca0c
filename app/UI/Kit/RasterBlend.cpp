#include "app/UI/Kit/RasterBlend.h"
#include "app/UI/Kit/RasterLanes.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Qt draws a picture at whole device pixels through its general image path: a fresh look at
// the painter's state, the clip's spans and a blend function for every call. A chart paints one
// picture per pass, mostly clear above its line and translucent below, so blending it here
// row by row, skipping clear pixels and copying opaque ones, costs a fraction of that.

namespace orvalis::RasterBlend {
namespace {

// x × a / 255 for each of a pixel's bytes, rounded as Qt rounds it.
inline quint32 byteMultiplied(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

inline void blendPixel(const quint32 source, quint32& target)
{
    if (source >= 0xff000000) target = source;
    else if (source != 0) target = source + byteMultiplied(target, qAlpha(~source));
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ORVALIS_RASTER_BLEND_WIDE
// Eight pixels at a time as below, for processors with AVX2; the rest go on the SSE2 route.
__attribute__((target("avx2"))) int blendEights(const quint32* source, quint32* target, int count)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xff000000));
    const __m256i evenBytes = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i alphas = _mm256_and_si256(s, alphaMask);
        if (_mm256_testz_si256(s, alphaMask)) continue;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, alphaMask)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
        __m256i inverse = _mm256_srli_epi32(_mm256_andnot_si256(s, alphaMask), 24);
        inverse = _mm256_or_si256(inverse, _mm256_slli_epi32(inverse, 16));
        __m256i even = _mm256_mullo_epi16(_mm256_and_si256(d, evenBytes), inverse);
        __m256i odd = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inverse);
        even = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(even, _mm256_srli_epi16(even, 8)), half), 8);
        odd = _mm256_andnot_si256(evenBytes,
                                  _mm256_add_epi16(_mm256_add_epi16(odd, _mm256_srli_epi16(odd, 8)), half));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_add_epi8(s, _mm256_or_si256(even, odd)));
    }
    return i;
}
#endif

// `count` premultiplied pixels from `source` over those at `target`.
void blendRun(const quint32* source, quint32* target, int count, bool wide)
{
    int i = 0;
#if defined(ORVALIS_RASTER_BLEND_WIDE)
    if (wide) i = blendEights(source, target, count);
#else
    Q_UNUSED(wide);
#endif
#if defined(__SSE2__)
    // Each pixel's even bytes (blue, red) and odd ones (green, alpha) in 16-bit lanes, multiplied
    // by 255 - alpha and rounded as byteMultiplied does it.
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000));
    const __m128i evenBytes = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i alphas = _mm_and_si128(s, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_setzero_si128())) == 0xffff) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        __m128i inverse = _mm_srli_epi32(_mm_andnot_si128(s, alphaMask), 24);
        inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
        __m128i even = _mm_mullo_epi16(_mm_and_si128(d, evenBytes), inverse);
        __m128i odd = _mm_mullo_epi16(_mm_srli_epi16(d, 8), inverse);
        even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(even, _mm_srli_epi16(even, 8)), half), 8);
        odd = _mm_andnot_si128(evenBytes, _mm_add_epi16(_mm_add_epi16(odd, _mm_srli_epi16(odd, 8)), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_add_epi8(s, _mm_or_si128(even, odd)));
    }
#endif
    for (; i < count; ++i) blendPixel(source[i], target[i]);
}

} // namespace

bool intoPaintedImage(QPainter& painter, const QImage& picture, int left, int top, int width, int height)
{
    QPaintEngine* const engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping()
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0
        || picture.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    QPaintDevice* const device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    QImage& target = *static_cast<QImage*>(device);
    if (target.format() != QImage::Format_ARGB32_Premultiplied && target.format() != QImage::Format_RGB32) return false;

    // The region the painter may touch, in the image's pixels: what it was begun with, or all.
    const QRect placed = QRect(left, top, width, height) & target.rect();
    if (placed.isEmpty()) return true;
    const QRegion allowed = engine->systemClip();
    // The image is the painter's own; reaching its pixels must not copy it away from the painter.
    uchar* const bits = const_cast<uchar*>(target.constBits());
    const qsizetype stride = target.bytesPerLine();
    RasterLanes::clearUpperHalves();
#if defined(ORVALIS_RASTER_BLEND_WIDE)
    static const bool wide = __builtin_cpu_supports("avx2");
#else
    const bool wide = false;
#endif
    const auto blendRect = [&](const QRect& rect) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const quint32* source = reinterpret_cast<const quint32*>(picture.constScanLine(y - top)) + (rect.left() - left);
            quint32* into = reinterpret_cast<quint32*>(bits + y * stride) + rect.left();
            blendRun(source, into, rect.width(), wide);
        }
    };
    if (allowed.isEmpty()) {
        blendRect(placed);
    } else {
        for (const QRect& rect : allowed) {
            const QRect part = rect & placed;
            if (!part.isEmpty()) blendRect(part);
        }
    }
    return true;
}

} // namespace orvalis::RasterBlend
