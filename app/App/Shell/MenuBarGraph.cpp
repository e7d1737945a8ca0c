/*
 * Draws the tray graph. barRects, gaugeOutline and gaugeFill compute geometry in points, with the
 * origin at the bottom-left and y pointing up. image paints that geometry into a transparent
 * premultiplied image at the device pixel ratio, flipping the painter so the geometry is used
 * unchanged.
 */
#include "app/App/Shell/MenuBarGraph.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvalis::MenuBarGraph {
namespace {

constexpr qreal barPitch = 2.2;
constexpr qreal barWidth = 1.6;
constexpr qreal baseline = 1;
constexpr qreal fullHeight = 14;
constexpr QRectF gaugeFrame{33, baseline, 4.5, fullHeight};

} // namespace

QList<QRectF> barRects(const QList<double>& cpu)
{
    // Only the newest maximumBars values are drawn: with 20 samples, values 6 to 19 become bars 0
    // to 13.
    const qsizetype count = std::min<qsizetype>(maximumBars, cpu.size());
    QList<QRectF> bars;
    bars.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double value = cpu[cpu.size() - count + i];
        // An unreadable value draws like 0, as the smallest bar.
        const double height = std::isnan(value) ? 1.0 : std::max(std::min(value, 100.0) / 100.0 * fullHeight, 1.0);
        bars.append(QRectF(static_cast<qreal>(i) * barPitch, baseline, barWidth, height));
    }
    return bars;
}

QRectF gaugeOutline()
{
    return gaugeFrame.adjusted(0.5, 0.5, -0.5, -0.5);
}

QRectF gaugeFill(double memory)
{
    const double fraction = std::isnan(memory) ? 0.0 : std::clamp(memory, 0.0, 1.0);
    return QRectF(gaugeFrame.x(), gaugeFrame.y(), gaugeFrame.width(), fraction * fullHeight);
}

QImage image(const QList<double>& cpu, double memory, const QColor& ink, qreal devicePixelRatio)
{
    // Pixel sizes round up so a fractional ratio never crops the picture: 38x16 at a ratio of 1.25
    // gives 48x20.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The geometry is laid out from the bottom-left corner.
    painter.translate(0, size.height());
    painter.scale(1, -1);

    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (const QRectF& bar : barRects(cpu)) painter.drawRect(bar);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, 1));
    painter.drawRoundedRect(gaugeOutline(), gaugeCornerRadius, gaugeCornerRadius);

    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRect(gaugeFill(memory));
    return picture;
}

} // namespace orvalis::MenuBarGraph
