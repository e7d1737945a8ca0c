/*
 * Paints a symbol on a gradient-filled rounded square, and wraps that in a widget of fixed size.
 * The square is handed to PaintCache under a key built from the symbol and the colour's RGBA
 * value. The widget repaints only when setSymbol changes one of the two.
 */
#include "app/UI/Kit/Glyph.h"

#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace orvalis {

void paintGlyph(QPainter& painter, const QRectF& square, const QString& symbol, const QColor& color)
{
    // The glyph is the largest square centred in the given rectangle: a 40×30 rect gives a 30×30
    // box shifted 5 to the right.
    const qreal size = qMin(square.width(), square.height());
    const QRectF box(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
    const QString key = QStringLiteral("glyph|%1|%2").arg(symbol).arg(color.rgba());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    PaintCache::paint(painter, box, key, [&](QPainter& canvas, const QRectF& bounds) {
        QPainterPath shape;
        const qreal radius = Style::Size::glyphRadiusRatio * size;
        shape.addRoundedRect(bounds, radius, radius);
        fillGradientShape(canvas, shape, bounds, color);

        const qreal symbolSize = Style::Size::glyphSymbolRatio * size;
        const QRectF symbolBox(bounds.center().x() - symbolSize / 2, bounds.center().y() - symbolSize / 2, symbolSize,
                               symbolSize);
        Symbols::paint(canvas, symbolBox, symbol, Style::glyphInk(color));
    });
    painter.restore();
}

Glyph::Glyph(QString symbol, QColor color, qreal size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), color_(color), size_(size)
{
    setFixedSize(sizeHint());
}

void Glyph::setSymbol(const QString& symbol, const QColor& color)
{
    // An unchanged symbol and colour skip the repaint.
    if (symbol == symbol_ && color == color_) return;
    symbol_ = symbol;
    color_ = color;
    update();
}

QSize Glyph::sizeHint() const
{
    // A fractional size is rounded up, so the fixed-size widget never clips the square: 20.5 gives
    // 21.
    const int side = qCeil(size_);
    return QSize(side, side);
}

void Glyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlyph(painter, QRectF(0, 0, size_, size_), symbol_, color_);
}

} // namespace orvalis
