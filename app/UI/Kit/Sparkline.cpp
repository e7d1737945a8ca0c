#include "app/UI/Kit/Sparkline.h"

#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/Style.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace orvalis {

namespace {

constexpr qreal lineWidth = 1.5;

// The value every point holds, where they all hold one and follow one another in time.
std::optional<double> levelValue(const QList<HistoryPoint>& points)
{
    if (points.size() < 2 || !std::isfinite(points.first().value)) return std::nullopt;
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (points[i].value != points.first().value || !(points[i].date > points[i - 1].date)) return std::nullopt;
    }
    return points.first().value;
}

} // namespace

bool sameLevelSparkline(const QList<HistoryPoint>& before, const QList<HistoryPoint>& after)
{
    const std::optional<double> level = levelValue(before);
    return level && levelValue(after) == level;
}

void paintSparkline(QPainter& painter, const QRectF& bounds, const QList<HistoryPoint>& points, const QColor& color,
                    std::optional<double> maxValue)
{
    if (points.isEmpty()) return;
    // The line is plotted half its width inside the frame, so a flat line at 0 or at the top is
    // drawn whole rather than cut in half by the frame's edge.
    const QRectF rect = bounds.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const double top = ChartMath::sparklineTop(points, maxValue);
    const Date first = points.first().date;
    const double span = points.last().date.timeIntervalSince(first);
    // Kept from the last paint: a sparkline repaints on every pass, and the curve is worked out
    // from these before they are mapped again.
    thread_local QList<QPointF> mapped;
    mapped.resize(points.size());
    QPointF* out = mapped.data();
    for (const HistoryPoint& point : points) {
        const qreal x = span > 0 ? rect.left() + point.date.timeIntervalSince(first) / span * rect.width()
                                 : rect.center().x();
        *out++ = {x, rect.bottom() - point.value / top * rect.height()};
    }

    // The curve is flattened once, at the device's resolution, and rasterised here: a sparkline
    // repaints on every pass.
    const QPolygonF line = monotoneLineFor(painter, mapped);
    if (line.size() < 2) return; // no point or a single one: no line, no area
    const LineRaster::Series series{line, rect.bottom(), areaFade(bounds, color, Style::Opacity::sparklineAreaTop), color, lineWidth, bounds};
    if (!LineRaster::paint(painter, series)) LineRaster::paintWithQt(painter, series);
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
