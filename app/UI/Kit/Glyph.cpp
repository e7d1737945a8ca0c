#include "app/UI/Kit/Glyph.h"

#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace orvalis {

void paintGlyph(QPainter& painter, const QRectF& square, const QString& symbol, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = qMin(square.width(), square.height());
    const QRectF box(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
    QPainterPath shape;
    const qreal radius = Style::Size::glyphRadiusRatio * size;
    shape.addRoundedRect(box, radius, radius);
    fillGradientShape(painter, shape, box, color);

    const qreal symbolSize = Style::Size::glyphSymbolRatio * size;
    const QRectF symbolBox(box.center().x() - symbolSize / 2, box.center().y() - symbolSize / 2, symbolSize,
                           symbolSize);
    Symbols::paint(painter, symbolBox, symbol, Style::glyphInk(color));
    painter.restore();
}

Glyph::Glyph(QString symbol, QColor color, qreal size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), color_(color), size_(size)
{
    setFixedSize(sizeHint());
}

void Glyph::setSymbol(const QString& symbol, const QColor& color)
{
    if (symbol == symbol_ && color == color_) return;
    symbol_ = symbol;
    color_ = color;
    update();
}

QSize Glyph::sizeHint() const
{
    const int side = qCeil(size_);
    return QSize(side, side);
}

void Glyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGlyph(painter, QRectF(0, 0, size_, size_), symbol_, color_);
}

} // namespace orvalis
