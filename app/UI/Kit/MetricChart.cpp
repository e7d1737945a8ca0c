/*
 * Paints a metric's history as a chart and wraps it in a widget that follows the pointer.
 * paintChart draws the value rules first, then the series, through a kept SeriesPlot when the
 * widget gives one and otherwise by paintSeries. It then draws the value and time labels, and for
 * a hovered point a dashed rule, a dot and a tooltip. MetricChart keeps a MetricChartLayout for
 * its current size: layoutForSize builds it on demand, and setPoints rebuilds it with the old
 * value axis while the size holds. Mouse moves map the pointer's x to a date and then to the
 * nearest point, and repaint only when that point changes.
 */
#include "app/UI/Kit/MetricChart.h"

#include "app/Core/Values/Format.h"
#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

constexpr qreal axisGap = MetricChartLayout::axisGap;
constexpr qreal pointDiameter = MetricChartLayout::pointDiameter;
constexpr qreal lineWidth = 2;
constexpr qreal tooltipGap = 8;
constexpr qreal tooltipRadius = 8;

SeriesFrame seriesFrame(const QRectF& rect, const MetricChartLayout& layout, const QPalette& palette)
{
    // Frames the series by the layout's plot rectangle, time span and top value, the whole chart
    // and the metric's colour. paintChart uses one frame both to draw the series and to map dates
    // for the labels and the hover rule.
    return {layout.plot, layout.start, layout.end, layout.yMax, layout.plot, rect,
            Style::metricColor(layout.metric, palette), lineWidth, Style::Opacity::chartAreaTop};
}

void paintTooltip(QPainter& painter, const QRectF& bounds, QPointF anchor, const HistoryPoint& point, Metric metric,
                  bool live, const QPalette& palette)
{
    const QFont valueFont = Typography::font(13, QFont::DemiBold);
    const QFont timeFont = Typography::font(Typography::TextStyle::caption2);
    const QString value = Format::value(point.value, metric);
    const QString time = chartReadoutTime(point.date, live);
    const QFontMetricsF valueMetrics(valueFont);
    const QFontMetricsF timeMetrics(timeFont);
    // The box is the wider text plus 8 pixels on each side. Its height is both lines, 1 pixel
    // between them, 4 above (see valueLine) and 4 below.
    const qreal width = std::max(valueMetrics.horizontalAdvance(value), timeMetrics.horizontalAdvance(time)) + 16;
    const qreal height = valueMetrics.height() + 1 + timeMetrics.height() + 8;

    // Centred above the point; pushed sideways to stay inside the chart, never moved vertically.
    qreal left = anchor.x() - width / 2;
    // The max keeps the upper bound from falling below the lower, so a box wider than the bounds
    // pins to their left edge. With bounds 0 to 100, a width of 40 and an anchor at x 95: left is
    // 75, clamped to 60.
    left = std::clamp(left, bounds.left(), std::max(bounds.left(), bounds.right() - width));
    // The box's bottom sits tooltipGap above the top of the point's dot, even if that puts it
    // above the bounds.
    const QRectF box(left, anchor.y() - pointDiameter / 2 - tooltipGap - height, width, height);

    QPainterPath shape;
    shape.addRoundedRect(box, tooltipRadius, tooltipRadius);
    painter.fillPath(shape, Style::withOpacity(palette.color(QPalette::Window), 0.9));
    painter.setPen(QPen(Style::separator(palette), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    painter.setPen(Style::primaryText(palette));
    painter.setFont(valueFont);
    const QRectF valueLine(box.left(), box.top() + 4, box.width(), valueMetrics.height());
    painter.drawText(valueLine, Qt::AlignCenter, value);
    painter.setPen(Style::secondaryText(palette));
    painter.setFont(timeFont);
    painter.drawText(QRectF(box.left(), valueLine.bottom() + 1, box.width(), timeMetrics.height()), Qt::AlignCenter,
                     time);
}

// Paints the chart; the series through `plot` where one is kept, else straight.
void paintChart(QPainter& painter, const QRectF& rect, const MetricChartLayout& layout,
                const QList<HistoryPoint>& points, const std::optional<HistoryPoint>& hover, const QPalette& palette,
                SeriesPlot* plot)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal lineHeight = MetricChartLayout::axisLineHeight();
    // Half-pixel rules, filled as the rectangles they cover.
    const QColor ruleColour = Style::separator(palette);
    for (const double tick : layout.valueTicks) {
        const qreal y = layout.yFor(tick);
        // A 0.5-pixel band centred on the tick's y, reaching 0.25 past the plot on each side.
        painter.fillRect(QRectF(layout.plot.left() - 0.25, y - 0.25, layout.plot.width() + 0.5, 0.5), ruleColour);
    }

    const SeriesFrame frame = seriesFrame(rect, layout, palette);
    if (plot) plot->paint(painter, frame, points);
    else paintSeries(painter, frame, points);
    // Where the series put a date, so the labels and the readout line up with its points.
    const SeriesMapping straight = SeriesMapping::make(frame, painter.deviceTransform().m11());
    const auto xFor = [&](Date date) { return plot ? plot->xFor(frame, date) : straight.xFor(frame, date); };

    const QFont& font = MetricChartLayout::axisFont();
    painter.setFont(font);
    painter.setPen(Style::secondaryText(palette));
    for (qsizetype i = 0; i < layout.valueTicks.size(); ++i) {
        const qreal y = layout.yFor(layout.valueTicks[i]);
        painter.drawText(QRectF(layout.plot.right() + axisGap, y - lineHeight / 2, rect.right(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, layout.valueLabels.value(i));
    }
    const QStringList timeTexts = layout.timeLabels();
    const QFontMetricsF metrics(font);
    for (qsizetype i = 0; i < layout.timeTicks.size(); ++i) {
        // timeTexts must hold at least as many entries as there are time ticks.
        const qreal width = metrics.horizontalAdvance(timeTexts[i]);
        const qreal x = xFor(Date::fromSecondsSince1970(layout.timeTicks[i]));
        // Centred under its tick, but kept inside the chart at both ends.
        const qreal left = std::clamp(x - width / 2, rect.left(), std::max(rect.left(), layout.plot.right() - width));
        painter.drawText(QRectF(left, layout.plot.bottom() + axisGap, width + 1, lineHeight), Qt::AlignCenter,
                         timeTexts[i]);
    }

    if (hover) {
        const qreal x = xFor(hover->date);
        QPen rule(Style::withOpacity(Style::secondaryText(palette), Style::Opacity::hoverRule), 1);
        rule.setDashPattern({3, 3});
        painter.setPen(rule);
        painter.drawLine(QPointF(x, layout.plot.top()), QPointF(x, layout.plot.bottom()));
        // A value that is not a number has no place on the scale: rule and readout only.
        const qreal y = std::isfinite(hover->value) ? layout.yFor(hover->value) : layout.plot.top();
        if (std::isfinite(hover->value)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(frame.colour);
            painter.drawEllipse(QPointF(x, y), pointDiameter / 2, pointDiameter / 2);
        }
        // Kept left of the value axis, so its labels stay readable under the pointer.
        const QRectF tooltipBounds(rect.left(), rect.top(), layout.plot.right() - rect.left(), rect.height());
        paintTooltip(painter, tooltipBounds, QPointF(x, y), *hover, layout.metric, layout.live, palette);
    }
    painter.restore();
}

} // namespace

void paintMetricChart(QPainter& painter, const QRectF& rect, const QList<HistoryPoint>& points, Metric metric,
                      const std::optional<HistoryPoint>& hover, const QPalette& palette)
{
    // Builds a fresh layout on every call and passes no plot, so the series is drawn straight.
    paintChart(painter, rect, MetricChartLayout::make(rect, points, metric), points, hover, palette, nullptr);
}

MetricChart::MetricChart(QList<HistoryPoint> points, Metric metric, qreal height, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), metric_(metric), height_(height)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The fixed height is the requested one rounded up to whole pixels.
    setFixedHeight(qCeil(height));
}

void MetricChart::setPoints(const QList<HistoryPoint>& points)
{
    points_ = points;
    // The value axis mostly holds from pass to pass: its ticks and labels are taken over.
    if (layout_ && layoutSize_ == size()) layout_ = MetricChartLayout::make(QRectF(rect()), points_, metric_, *layout_);
    else layout_.reset();
    update();
}

const MetricChartLayout& MetricChart::layoutForSize() const
{
    // A const method that still refills the cached layout and its size, so both are kept for any
    // size the widget takes on.
    if (!layout_ || layoutSize_ != size()) {
        layout_ = MetricChartLayout::make(QRectF(rect()), points_, metric_);
        layoutSize_ = size();
    }
    return *layout_;
}

QSize MetricChart::sizeHint() const
{
    return QSize(400, qCeil(height_));
}

void MetricChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintChart(painter, QRectF(rect()), layoutForSize(), points_, hover_, palette(), &plot_);
}

void MetricChart::mouseMoveEvent(QMouseEvent* event)
{
    const auto date = layoutForSize().dateAt(event->position().x());
    // With no date at the pointer, the hover is left as it is.
    if (!date) return;
    const auto index = ChartMath::nearestIndex(points_, *date);
    std::optional<HistoryPoint> hover;
    // With no nearest point, the hover becomes empty.
    if (index) hover = points_[*index];
    // Repaints only when the hovered point changes.
    if (hover == hover_) return;
    hover_ = hover;
    update();
}

void MetricChart::leaveEvent(QEvent*)
{
    // Leaving with nothing hovered needs no repaint.
    if (!hover_) return;
    hover_.reset();
    update();
}

} // namespace orvalis
