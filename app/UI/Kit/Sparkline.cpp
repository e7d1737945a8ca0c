#include "app/UI/Kit/Sparkline.h"

#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/Style.h"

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

SeriesFrame sparklineFrame(const QRectF& bounds, const QList<HistoryPoint>& points, const QColor& color,
                           std::optional<double> maxValue)
{
    // The line is plotted half its width inside the frame, so a flat line at 0 or at the top is
    // drawn whole rather than cut in half by the frame's edge.
    const QRectF plot = bounds.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    return {plot,   points.first().date, points.last().date, ChartMath::sparklineTop(points, maxValue),
            bounds, bounds,              color,              lineWidth,
            Style::Opacity::sparklineAreaTop};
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
    paintSeries(painter, sparklineFrame(bounds, points, color, maxValue), points);
}

void paintSparkline(QPainter& painter, const QRectF& bounds, const QList<HistoryPoint>& points, const QColor& color,
                    std::optional<double> maxValue, SeriesPlot& kept)
{
    if (points.isEmpty()) return;
    kept.paint(painter, sparklineFrame(bounds, points, color, maxValue), points);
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
    paintSparkline(painter, QRectF(rect()), points_, color_, maxValue_, plot_);
}

} // namespace orvalis
