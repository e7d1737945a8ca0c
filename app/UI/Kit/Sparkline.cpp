#include "app/UI/Kit/Sparkline.h"

#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/Style.h"

#include <QLinearGradient>
#include <QPainter>

namespace orvalis {

namespace {

constexpr qreal lineWidth = 1.5;

} // namespace

void paintSparkline(QPainter& painter, const QRectF& bounds, const QList<HistoryPoint>& points, const QColor& color,
                    std::optional<double> maxValue)
{
    if (points.isEmpty()) return;
    // The line is plotted half its width inside the frame, so a flat line at 0 or at the top is
    // drawn whole rather than cut in half by the frame's edge.
    const QRectF rect = bounds.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const double top = ChartMath::sparklineTop(points, maxValue);
    const double span = points.last().date.timeIntervalSince(points.first().date);
    QList<QPointF> mapped;
    mapped.reserve(points.size());
    for (const HistoryPoint& point : points) {
        const qreal x = span > 0 ? rect.left() + point.date.timeIntervalSince(points.first().date) / span * rect.width()
                                 : rect.center().x();
        mapped.append({x, rect.bottom() - point.value / top * rect.height()});
    }

    // The curve is flattened once, at the device's resolution, and rasterised here: a sparkline
    // repaints on every pass.
    const QPolygonF line = monotoneLineFor(painter, mapped);
    if (line.size() < 2) return; // no point or a single one: no line, no area
    QLinearGradient fade(bounds.topLeft(), bounds.bottomLeft());
    fade.setColorAt(0, Style::withOpacity(color, Style::Opacity::sparklineAreaTop));
    fade.setColorAt(1, Style::withOpacity(color, 0));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const LineRaster::Series series{line, rect.bottom(), fade, color, lineWidth, bounds};
    if (!LineRaster::paint(painter, series)) LineRaster::paintWithQt(painter, series);
    painter.restore();
}

Sparkline::Sparkline(QList<HistoryPoint> points, QColor color, std::optional<double> maxValue, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), color_(color), maxValue_(maxValue)
{
}

void Sparkline::setPoints(const QList<HistoryPoint>& points)
{
    points_ = points;
    update();
}

void Sparkline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSparkline(painter, QRectF(rect()), points_, color_, maxValue_);
}

} // namespace orvalis
