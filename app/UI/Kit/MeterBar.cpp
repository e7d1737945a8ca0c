#include "app/UI/Kit/MeterBar.h"

#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace orvalis {
std::optional<qreal> meterFillWidth(double fraction, qreal width, qreal height)
{
    if (!(fraction > 0)) return std::nullopt;
    return qMax(height, fraction > 1 ? width : fraction * width);
}

void paintMeterBar(QPainter& painter, const QRectF& rect, double fraction, const QColor& color,
                   const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = rect.height() / 2;
    // The empty track is the same on every repaint; only the fill moves.
    const QColor trackColor = Style::meterTrack(palette);
    PaintCache::paint(painter, rect, PaintCache::colorKey("meterTrack", trackColor.rgba()),
                      [&](QPainter& canvas, const QRectF& bounds) {
        QPainterPath track;
        track.addRoundedRect(bounds, radius, radius);
        canvas.fillPath(track, trackColor);
    });

    if (const auto fill = meterFillWidth(fraction, rect.width(), rect.height())) {
        fillGradientRoundedRect(painter, QRectF(rect.left(), rect.top(), *fill, rect.height()), radius, color);
    }
    painter.restore();
}

MeterBar::MeterBar(double fraction, QColor color, qreal height, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(color), height_(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qCeil(height));
}

void MeterBar::setFraction(double fraction)
{
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
}

void MeterBar::setColor(const QColor& color)
{
    if (color == color_) return;
    color_ = color;
    update();
}

QSize MeterBar::sizeHint() const
{
    return QSize(100, qCeil(height_));
}

void MeterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintMeterBar(painter, QRectF(0, 0, width(), height_), fraction_, color_, palette());
}

} // namespace orvalis
