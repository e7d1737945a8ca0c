#include "app/UI/Kit/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace orvalis::Style {
namespace {

struct NamedColorEntry {
    NamedColor name;
    const char* raw;
    QRgb light;
    QRgb dark;
};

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
    return withOpacity(QColor(0x78, 0x78, 0x80), isDark(palette) ? darkOpacity : lightOpacity);
}

} // namespace

std::optional<NamedColor> namedColorFrom(QStringView name)
{
    for (const auto& entry : namedColors) {
        if (name == QLatin1String(entry.raw)) return entry.name;
    }
    return std::nullopt;
}

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor color(NamedColor name, bool dark)
{
    for (const auto& entry : namedColors) {
        if (entry.name == name) return QColor::fromRgb(dark ? entry.dark : entry.light);
    }
    return QColor::fromRgb(0x8E8E93);
}

QColor color(NamedColor name, const QPalette& palette)
{
    return color(name, isDark(palette));
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor primaryText(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondaryText(const QPalette& palette)
{
    return withOpacity(primaryText(palette), 0.55);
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

NamedColor scoreColor(int score)
{
    if (score >= 90) return NamedColor::green;
    if (score >= 75) return NamedColor::mint;
    if (score >= 50) return NamedColor::orange;
    return NamedColor::red;
}

} // namespace orvalis::Style

namespace orvalis {

void fillGradientShape(QPainter& painter, const QPainterPath& shape, const QRectF& bounds, const QColor& color)
{
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, color.lighter(115));
    gradient.setColorAt(1, color);
    painter.fillPath(shape, gradient);
}

} // namespace orvalis
