/*
 * Maps each named colour to a light and a dark RGB through one table, derives the text, separator
 * and fill levels from the palette's window and text colours, and measures WCAG luminance and
 * contrast so that ink can be pushed until it reads on a background. isDark chooses between light
 * and dark for every function that takes a palette, including the stronger fill opacities.
 * legibleOn composites the ink onto the background before it measures, because contrast is defined
 * for opaque colours. Both gradient fills share one vertical gradient, lighter at the top.
 */
#include "app/UI/Kit/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvalis::Style {
namespace {

// One row per NamedColor: the enum value, the spelling namedColorFrom matches, and the colour for
// light and dark palettes.
struct NamedColorEntry {
    NamedColor name;
    const char* raw;
    QRgb light;
    QRgb dark;
};

// The size must equal the row count. A NamedColor with no row would make namedColorFrom miss its
// name and make color() fall back to gray.
constexpr std::array<NamedColorEntry, 14> namedColors{{
    {NamedColor::red, "red", 0xFF3B30, 0xFF453A},
    {NamedColor::orange, "orange", 0xFF9500, 0xFF9F0A},
    {NamedColor::yellow, "yellow", 0xFFCC00, 0xFFD60A},
    {NamedColor::green, "green", 0x34C759, 0x30D158},
    {NamedColor::mint, "mint", 0x00C7BE, 0x63E6E2},
    {NamedColor::teal, "teal", 0x30B0C7, 0x40C8E0},
    {NamedColor::cyan, "cyan", 0x32ADE6, 0x64D2FF},
    {NamedColor::blue, "blue", 0x007AFF, 0x0A84FF},
    {NamedColor::indigo, "indigo", 0x5856D6, 0x5E5CE6},
    {NamedColor::purple, "purple", 0xAF52DE, 0xBF5AF2},
    {NamedColor::pink, "pink", 0xFF2D55, 0xFF375F},
    {NamedColor::brown, "brown", 0xA2845E, 0xAC8E68},
    {NamedColor::gray, "gray", 0x8E8E93, 0x8E8E93},
    {NamedColor::white, "white", 0xFFFFFF, 0xFFFFFF},
}};

// The system fills are a gray at a level-dependent opacity, stronger on dark backgrounds.
QColor fill(const QPalette& palette, qreal lightOpacity, qreal darkOpacity)
{
    // The base gray is opaque, so the opacity becomes its alpha: tertiaryFill on a dark palette
    // gets alpha 0.24, about 61 of 255.
    return withOpacity(QColor(0x78, 0x78, 0x80), isDark(palette) ? darkOpacity : lightOpacity);
}

} // namespace

std::optional<NamedColor> namedColorFrom(QStringView name)
{
    // A linear scan that compares exactly and case-sensitively, so "Red" yields nullopt.
    for (const auto& entry : namedColors) {
        if (name == QLatin1String(entry.raw)) return entry.name;
    }
    return std::nullopt;
}

bool isDark(const QPalette& palette)
{
    // Compares HSL lightness. Equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor color(NamedColor name, bool dark)
{
    for (const auto& entry : namedColors) {
        if (entry.name == name) return QColor::fromRgb(dark ? entry.dark : entry.light);
    }
    // Reached only for a name with no row in the table.
    return QColor::fromRgb(0x8E8E93);
}

QColor color(NamedColor name, const QPalette& palette)
{
    return color(name, isDark(palette));
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Scales the existing alpha rather than replacing it: a colour at alpha 0.5 given opacity 0.5
    // ends at 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor primaryText(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondaryText(const QPalette& palette)
{
    // Strong enough for 4.5:1 on the window, on cards and fills and under the overview's tint,
    // light and dark.
    return withOpacity(primaryText(palette), isDark(palette) ? 0.66 : 0.68);
}

QColor tertiaryText(const QPalette& palette)
{
    return withOpacity(primaryText(palette), 0.30);
}

QColor separator(const QPalette& palette)
{
    return withOpacity(primaryText(palette), 0.18);
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor systemBackground(const QPalette& palette)
{
    return palette.color(QPalette::Window);
}

QColor tertiaryFill(const QPalette& palette)
{
    return fill(palette, 0.12, 0.24);
}

QColor quaternaryFill(const QPalette& palette)
{
    return fill(palette, 0.08, 0.18);
}

QColor quinaryFill(const QPalette& palette)
{
    return fill(palette, 0.05, 0.10);
}

QColor meterTrack(const QPalette& palette)
{
    // Same base as tertiaryFill in light mode, but 0.42 instead of 0.24 in dark mode.
    return fill(palette, 0.12, 0.42);
}

qreal relativeLuminance(const QColor& color)
{
    const auto linear = [](qreal channel) {
        // The sRGB transfer curve: a channel of 0.5 becomes ((0.555) / 1.055)^2.4, about 0.214.
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // The weights sum to 1, so white gives 1 and black gives 0. Alpha is ignored.
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

qreal contrastRatio(const QColor& a, const QColor& b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    // The +0.05 keeps black finite: white against black is 1.05 / 0.05 = 21, and a colour against
    // itself is 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composited(const QColor& color, const QColor& background)
{
    // Blends each channel by the colour's alpha. The background's alpha is ignored and the result
    // is opaque: black at 0.5 over white gives mid gray.
    const qreal a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                            float(color.greenF() * a + background.greenF() * (1 - a)),
                            float(color.blueF() * a + background.blueF() * (1 - a)));
}

QColor legibleOn(const QColor& ink, const QColor& background, qreal minimumContrast)
{
    const QColor opaqueInk = composited(ink, background);
    // When the composited ink already passes, the original ink is returned with its alpha intact.
    if (contrastRatio(opaqueInk, background) >= minimumContrast) return ink;
    // Mix towards black on a light background, towards white on a dark one, in small steps.
    const QColor target = relativeLuminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    QColor mixed = opaqueInk;
    // Up to 20 steps of 5% each, stopping at the first mix that reaches minimumContrast. If none
    // does, the last step is pure black or white, and that is returned. The result is always
    // opaque.
    for (int step = 1; step <= 20; ++step) {
        const qreal t = step / 20.0;
        mixed = QColor::fromRgbF(float(opaqueInk.redF() * (1 - t) + target.redF() * t),
                                 float(opaqueInk.greenF() * (1 - t) + target.greenF() * t),
                                 float(opaqueInk.blueF() * (1 - t) + target.blueF() * t));
        if (contrastRatio(mixed, background) >= minimumContrast) break;
    }
    return mixed;
}

QColor glyphInk(const QColor& squareColor)
{
    // White keeps at least 1.8:1 below this luminance; above it a dark symbol reads better.
    if (relativeLuminance(squareColor) < 0.5) return color(NamedColor::white, false);
    // Black at alpha 204 of 255.
    return QColor(0, 0, 0, 204);
}

QColor legibleText(NamedColor name, const QPalette& palette)
{
    // Measured against the window colour with the default 4.5:1.
    return legibleOn(color(name, palette), systemBackground(palette));
}

NamedColor scoreColor(int score)
{
    // Each bound is inclusive: 90 is green, 89 mint, 74 orange, 49 red. Values above 100 stay
    // green and negative ones red.
    if (score >= 90) return NamedColor::green;
    if (score >= 75) return NamedColor::mint;
    if (score >= 50) return NamedColor::orange;
    return NamedColor::red;
}

} // namespace orvalis::Style

namespace orvalis {

namespace {

QLinearGradient gradientFor(const QRectF& bounds, const QColor& color)
{
    // The gradient runs from the top edge of `bounds` to its bottom edge, so only vertical
    // position changes the colour; lighter(115) makes the top 15% lighter.
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, color.lighter(115));
    gradient.setColorAt(1, color);
    return gradient;
}

} // namespace

void fillGradientShape(QPainter& painter, const QPainterPath& shape, const QRectF& bounds, const QColor& color)
{
    // `bounds`, not the shape, sets the gradient's span.
    painter.fillPath(shape, gradientFor(bounds, color));
}

void fillGradientRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    // The caller's pen and brush are put back afterwards. NoPen keeps the rounded rectangle free
    // of an outline.
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradientFor(rect, color));
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(pen);
    painter.setBrush(brush);
}

} // namespace orvalis
