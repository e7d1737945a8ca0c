#pragma once

#include <QByteArray>
#include <QColor>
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

// The SVG of a symbol tinted with the RGB of `color`; an unknown name gives a question-mark glyph (and a
// debug line), so a typo shows up on screen instead of as an empty space.
QByteArray tintedSvg(QStringView name, const QColor& color);

// Draws the symbol centred in `rect`, as large as fits.
void paint(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color);
// The symbol as a square pixmap of `size` device-independent pixels.
QPixmap pixmap(QStringView name, const QColor& color, qreal size, qreal devicePixelRatio);

} // namespace orvalis::Symbols
