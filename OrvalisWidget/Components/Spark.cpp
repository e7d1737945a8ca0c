/*
 * Draws a sparkline. reduced thins the series to at most two points per pixel of frame width,
 * keeping the maximum of each bucket. yTop picks the value that maps to the frame's top. paint
 * spaces the points evenly from left to right into a line, closes that line down along the bottom
 * into an area filled with a fading gradient, and strokes the line over it. Non-finite values
 * count as zero throughout.
 */
#include "OrvalisWidget/Components/Spark.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "app/UI/Kit/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

constexpr double topScale = 1.15;
constexpr double smallestTop = 0.0001;
constexpr qreal areaTopOpacity = 0.28;
constexpr qreal lineWidth = 1.5;
constexpr int pointsPerPixel = 2;

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

// At most `count` points: a long series keeps the largest value of each run of neighbours, so
// a spike still shows and drawing costs the same for any length of file.
QList<double> reduced(const QList<double>& points, qsizetype count)
{
    if (points.size() <= count) return points;
    QList<double> result;
    result.reserve(count);
    for (qsizetype bucket = 0; bucket < count; ++bucket) {
        // Integer division splits the indices evenly: 10 points into 4 buckets gives 0–2, 2–5, 5–7
        // and 7–10, none empty because count is below the size.
        const qsizetype from = bucket * points.size() / count;
        const qsizetype to = (bucket + 1) * points.size() / count;
        double largest = finiteOrZero(points[from]);
        for (qsizetype i = from + 1; i < to; ++i) largest = std::max(largest, finiteOrZero(points[i]));
        result.append(largest);
    }
    return result;
}

} // namespace

double Spark::yTop(const QList<double>& points, std::optional<double> maxValue)
{
    // If every point is zero or non-finite, largest stays 0 and the 0.0001 floor keeps paint from
    // dividing by zero.
    if (maxValue && std::isfinite(*maxValue) && *maxValue > 0) return *maxValue;
    double largest = 0;
    for (const double point : points) largest = std::max(largest, finiteOrZero(point));
    // Example: a largest point of 40 gives a top of 46, which leaves headroom above the peak.
    return std::max(topScale * largest, smallestTop);
}

void Spark::paint(WidgetCanvas& canvas, const QRectF& frame) const
{
    if (points.size() < 2 || frame.width() <= 0 || frame.height() <= 0) return;
    // A frame 60 wide keeps up to 120 points; the minimum of 2 keeps the x step's divisor above
    // zero.
    const QList<double> shown = reduced(points, qMax<qsizetype>(2, qsizetype(frame.width()) * pointsPerPixel));
    // The top is taken from the full series; reduced keeps each bucket's maximum, so the peak is
    // the same either way.
    const double top = yTop(points, maxValue);

    QPainterPath line;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QPointF point(frame.left() + frame.width() * qreal(i) / qreal(shown.size() - 1),
                            frame.bottom() - frame.height() * finiteOrZero(shown[i]) / top);
        if (i == 0) line.moveTo(point);
        else line.lineTo(point);
    }
    QPainterPath area = line;
    area.lineTo(frame.bottomRight());
    area.lineTo(frame.bottomLeft());
    area.closeSubpath();

    const QColor base = tinted ? Style::primaryText(canvas.palette()) : color;
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, Style::withOpacity(base, areaTopOpacity));
    fill.setColorAt(1, Style::withOpacity(base, 0));

    QPainter& painter = canvas.painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Values past the scale (a top from the file below the data) stay inside the frame.
    painter.setClipRect(frame.adjusted(-lineWidth, -lineWidth, lineWidth, lineWidth), Qt::IntersectClip);
    painter.fillPath(area, fill);
    painter.strokePath(line, QPen(base, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

} // namespace orvalis
