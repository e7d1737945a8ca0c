#include "app/UI/Kit/Sparkline.h"

#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/Style.h"

#include <QLinearGradient>
#include <QPainter>

namespace orvalis {

namespace {

constexpr qreal lineWidth = 1.5;
// How far the line's outline reaches beside its points: half the width, or a mitre's twice that.
constexpr qreal outlineReach = lineWidth;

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

    // The curve is flattened once, at the device's resolution; the area is filled strip by strip
    // and an opaque line drawn as straight segments: a sparkline repaints on every pass, and a
    // pen's stroker costs several times as much for the same pixels. A translucent line would
    // darken where segments overlap, so it is filled as its outline instead, also in strips.
    const QPolygonF line = flattenedFor(painter, ChartMath::monotonePath(mapped));
    if (line.size() < 2) return; // no point or a single one: no line, no area
    QLinearGradient fade(bounds.topLeft(), bounds.bottomLeft());
    fade.setColorAt(0, Style::withOpacity(color, Style::Opacity::sparklineAreaTop));
    fade.setColorAt(1, Style::withOpacity(color, 0));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (color.alpha() == 255) {
        paintLineInStrips(painter, line, bounds, 0,
                          [&](const QPolygonF& part) { fillBelowLine(painter, part, rect.bottom(), fade); });
        strokeLineSegments(painter, line, color, lineWidth);
    } else {
        paintLineInStrips(painter, line, bounds, outlineReach, [&](const QPolygonF& part) {
            fillBelowLine(painter, part, rect.bottom(), fade);
            painter.setBrush(color);
            painter.drawPolygon(roundLineOutline(part, lineWidth), Qt::WindingFill);
        });
    }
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
