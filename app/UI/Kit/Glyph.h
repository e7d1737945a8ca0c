#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QPainterPath;

namespace orvalis {

// A white symbol on a rounded square filled with the colour's gradient.
void paintGlyph(QPainter& painter, const QRectF& square, const QString& symbol, const QColor& color);
// The colour's standard gradient fill: a touch lighter at the top than at the bottom.
void fillGradientShape(QPainter& painter, const QPainterPath& shape, const QRectF& bounds, const QColor& color);

class Glyph : public QWidget {
public:
    Glyph(QString symbol, QColor color, qreal size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor color_;
    qreal size_;
};

} // namespace orvalis
