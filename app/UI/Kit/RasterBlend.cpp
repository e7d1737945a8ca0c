#include "app/UI/Kit/RasterBlend.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// `count` premultiplied pixels from `source` over those at `target`.
void blendRun(const quint32* source, quint32* target, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000));
    const __m128i half = _mm_set1_epi16(0x80);
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i alphas = _mm_and_si128(s, alphaMask);
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero));
        if (clear == 0xffff) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), s);
            continue;
        }
        // target × (255 - alpha) per byte, as byteMultiplied does it, plus the source.
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        __m128i inverse = _mm_srli_epi32(_mm_xor_si128(s, _mm_set1_epi32(-1)), 24);
        inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16)); // in both 16-bit halves
        const __m128i inverseLow = _mm_unpacklo_epi32(inverse, inverse);
        const __m128i inverseHigh = _mm_unpackhi_epi32(inverse, inverse);
        const auto multiplied = [&](__m128i words, __m128i by) {
            __m128i product = _mm_mullo_epi16(words, by);
            product = _mm_add_epi16(product, _mm_srli_epi16(product, 8));
            product = _mm_add_epi16(product, half);
            return _mm_srli_epi16(product, 8);
        };
        const __m128i low = multiplied(_mm_unpacklo_epi8(d, zero), inverseLow);
        const __m128i high = multiplied(_mm_unpackhi_epi8(d, zero), inverseHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_add_epi8(s, _mm_packus_epi16(low, high)));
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
    const auto blendRect = [&](const QRect& rect) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const quint32* source = reinterpret_cast<const quint32*>(picture.constScanLine(y - top)) + (rect.left() - left);
            quint32* into = reinterpret_cast<quint32*>(bits + y * stride) + rect.left();
            blendRun(source, into, rect.width());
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
