#pragma once

#include "app/UI/Kit/Palette.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QPainterPath;

namespace orvalis {

// A white symbol (dark on light colours) on a rounded square filled with the colour's gradient.
void paintGlyph(QPainter& painter, const QRectF& square, const QString& symbol, const QColor& color);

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
