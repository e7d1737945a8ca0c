#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>

class QPainter;

namespace orvalis::Symbols {

// The icon file that stands in for a symbol name, and whether its closed outlines are filled
// (the ".fill" look).
struct SymbolFile {
    QString file; // resource path, ":/icons/lucide/<name>.svg"
    bool filled = false;
    bool operator==(const SymbolFile&) const = default;
};

std::optional<SymbolFile> symbolFile(QStringView name);
// Every symbol name the table knows, in table order.
QList<QString> knownNames();

inline constexpr qreal defaultStrokeWidth = 2;

// The SVG of a symbol tinted with the RGB of `color`, its lines `strokeWidth` units of the 24-unit
// grid wide; an unknown name gives a question-mark glyph (and a debug line), so a typo shows up on
// screen instead of as an empty space.
QByteArray tintedSvg(QStringView name, const QColor& color, qreal strokeWidth = defaultStrokeWidth);

// The line width for a symbol drawn `pixels` device pixels wide: heavier at small sizes so no line
// thins to a blur.
qreal strokeWidthFor(int pixels);

// The symbol rendered `pixels` device pixels square in the RGB of `color`. Rendered once per name,
// colour and size, then served from a cache (thread-safe).
QImage rendered(QStringView name, const QColor& color, int pixels);
// How many renders the cache has made so far (the rest were served from it).
qint64 renderCount();

// Draws the symbol centred in `rect`, as large as fits, on whole device pixels; the colour's alpha
// becomes the painter's opacity.
void paint(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color);
// The symbol as a square pixmap of `size` device-independent pixels.
QPixmap pixmap(QStringView name, const QColor& color, qreal size, qreal devicePixelRatio);

} // namespace orvalis::Symbols
