/*
 * Maps each text style to a pixel size and a weight, and builds DejaVu Sans fonts from them. The
 * per-style fonts and their line heights are each built once, in function-local statics.
 * lineHeight measures font(TextStyle), so the first lineHeight call also builds the fonts.
 */
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>

#include <array>
#include <iterator>

namespace orvalis::Typography {
namespace {

struct StyleFont {
    qreal pixelSize;
    QFont::Weight weight;
};

StyleFont styleFont(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle: return {26, QFont::Normal};
    case TextStyle::title2: return {17, QFont::Normal};
    case TextStyle::title3: return {15, QFont::Normal};
    case TextStyle::headline: return {13, QFont::Bold};
    case TextStyle::body: return {13, QFont::Normal};
    case TextStyle::callout: return {12, QFont::Normal};
    case TextStyle::subheadline: return {11, QFont::Normal};
    case TextStyle::caption: return {10, QFont::Normal};
    case TextStyle::caption2: return {10, QFont::Medium};
    }
    // Reached only for a style value outside the enumerators; it falls back to body's size and
    // weight.
    return {13, QFont::Normal};
}

} // namespace

// The arrays below are indexed by std::size_t(style), so this list must hold each enumerator once,
// and the enumerators must run from 0 upwards as declared.
constexpr TextStyle allStyles[] = {TextStyle::largeTitle, TextStyle::title2,      TextStyle::title3,
                                   TextStyle::headline,   TextStyle::body,        TextStyle::callout,
                                   TextStyle::subheadline, TextStyle::caption,    TextStyle::caption2};

const QFont& font(TextStyle style)
{
    static const auto fonts = [] {
        std::array<QFont, std::size(allStyles)> made;
        for (const TextStyle each : allStyles) {
            const StyleFont s = styleFont(each);
            // Calls the pixel-size overload, not font(TextStyle), so the static is not re-entered
            // while it is being initialised.
            made[std::size_t(each)] = font(s.pixelSize, s.weight);
        }
        return made;
    }();
    return fonts[std::size_t(style)];
}

qreal lineHeight(TextStyle style)
{
    static const auto heights = [] {
        std::array<qreal, std::size(allStyles)> measured;
        for (const TextStyle each : allStyles) measured[std::size_t(each)] = QFontMetricsF(font(each)).height();
        return measured;
    }();
    return heights[std::size_t(style)];
}

QFont font(TextStyle style, QFont::Weight weight)
{
    return font(styleFont(style).pixelSize, weight);
}

QFont font(qreal pixelSize, QFont::Weight weight)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Pixel sizes are whole numbers in Qt; the ring label asks for fractions, which round.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    return f;
}

QFont monospaced(qreal pixelSize, QFont::Weight weight)
{
    QFont f = font(pixelSize, weight);
    // Keeps the size and weight from font() and replaces only the family; the style hint lets Qt
    // choose a fixed-pitch substitute.
    f.setFamily(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace orvalis::Typography
