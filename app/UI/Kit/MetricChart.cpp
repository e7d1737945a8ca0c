#include "app/UI/Kit/MetricChart.h"

#include "app/Core/Model/Format.h"
#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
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
constexpr int lineInk = 3; // half the line, its antialiased edge and a pixel to spare

// The highest row the series' line and area can reach: the curve never rises above its highest
// point, and the area reaches from it to the baseline. The baseline at the most, so the time
// labels below are always within.
int seriesInkTop(const MetricChartLayout& layout, const QList<HistoryPoint>& points)
{
    // A value's place moves one way with the value, so the highest place is that of the largest
    // or, on a plot turned upside down, of the smallest value.
    double lowest = qInf();
    double highest = -qInf();
    for (const HistoryPoint& point : points) {
        if (!std::isfinite(point.value)) continue;
        lowest = std::min(lowest, point.value);
        highest = std::max(highest, point.value);
    }
    qreal top = layout.plot.bottom();
    if (highest >= lowest) top = std::min({top, layout.yFor(lowest), layout.yFor(highest)});
    // Far above the scale is the top; held there, a value's place always fits the cast.
    return qFloor(std::max<qreal>(top, -1e6)) - lineInk;
}

// The points in the chart's coordinates, in a list kept from the last paint: a chart repaints on
// every pass, and the curve is worked out from these before they are mapped again.
const QList<QPointF>& plotted(const MetricChartLayout& layout, const QList<HistoryPoint>& points)
{
    thread_local QList<QPointF> mapped;
    mapped.resize(points.size());
    QPointF* out = mapped.data();
    for (const HistoryPoint& point : points) *out++ = {layout.xFor(point.date), layout.yFor(point.value)};
    return mapped;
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
    const qreal width = std::max(valueMetrics.horizontalAdvance(value), timeMetrics.horizontalAdvance(time)) + 16;
    const qreal height = valueMetrics.height() + 1 + timeMetrics.height() + 8;

    // Centred above the point; pushed sideways to stay inside the chart, never moved vertically.
    qreal left = anchor.x() - width / 2;
    left = std::clamp(left, bounds.left(), std::max(bounds.left(), bounds.right() - width));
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

// The area under the series and its line, rasterised by the kit where the painter allows it.
// A painter that scales on its own (not just by the screen's ratio) gets Qt's rasteriser.
void paintSeries(QPainter& painter, const QRectF& bounds, const QList<QPointF>& mapped, qreal baselineY,
                 const QLinearGradient& area, const QColor& colour)
{
    const LineRaster::Series series{monotoneLineFor(painter, mapped), baselineY, area, colour,
                                    lineWidth, bounds};
    if (painter.transform().type() > QTransform::TxTranslate || !LineRaster::paint(painter, series))
        LineRaster::paintWithQt(painter, series);
}

} // namespace

void paintMetricChart(QPainter& painter, const QRectF& rect, const QList<HistoryPoint>& points, Metric metric,
                      const std::optional<HistoryPoint>& hover, const QPalette& palette)
{
    ChartAxisText axisText;
    paintMetricChart(painter, rect, MetricChartLayout::make(rect, points, metric), points, metric, hover, palette,
                     axisText);
}

void paintMetricChart(QPainter& painter, const QRectF& rect, const MetricChartLayout& layout,
                      const QList<HistoryPoint>& points, Metric metric, const std::optional<HistoryPoint>& hover,
                      const QPalette& palette, ChartAxisText& axisText, const QRectF& exposed)
{
    // A text's ink may reach a little past its box.
    const auto shows = [&](const QRectF& box, qreal reach) {
        return exposed.isNull() || exposed.intersects(box.adjusted(-reach, -reach, reach, reach));
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Style::metricColor(metric, palette);
    const QFont& font = MetricChartLayout::axisFont();
    const qreal lineHeight = MetricChartLayout::axisLineHeight();
    const qreal textReach = lineHeight / 2;
    painter.setFont(font);

    for (qsizetype i = 0; i < layout.valueTicks.size(); ++i) {
        const qreal y = layout.yFor(layout.valueTicks[i]);
        // A half-pixel rule with square ends, filled as the rectangle it covers: stroking it
        // costs ten times as much.
        const QRectF rule(layout.plot.left() - 0.25, y - 0.25, layout.plot.width() + 0.5, 0.5);
        if (shows(rule, 1)) painter.fillRect(rule, Style::separator(palette));
        const QRectF label(layout.plot.right() + axisGap, y - lineHeight / 2, rect.right(), lineHeight);
        if (!shows(label, textReach)) continue;
        painter.setPen(Style::secondaryText(palette));
        PaintCache::drawText(painter, label, Qt::AlignLeft | Qt::AlignVCenter, layout.valueLabels.value(i));
    }
    painter.setPen(Style::secondaryText(palette));
    const QStringList timeLabels = layout.timeLabels();
    for (qsizetype i = 0; i < layout.timeTicks.size(); ++i) {
        const QString& label = timeLabels[i];
        const qreal width = axisText.advance(font, label);
        const qreal x = layout.xFor(Date::fromSecondsSince1970(layout.timeTicks[i]));
        // Centred under its tick, but kept inside the chart at both ends.
        const qreal left = std::clamp(x - width / 2, rect.left(), std::max(rect.left(), layout.plot.right() - width));
        const QRectF box(left, layout.plot.bottom() + axisGap, width + 1, lineHeight);
        if (shows(box, textReach)) axisText.drawCentred(painter, box, label);
    }

    const QList<QPointF>& mapped = plotted(layout, points);
    paintSeries(painter, rect, mapped, layout.yFor(0), areaFade(layout.plot, colour, Style::Opacity::chartAreaTop),
                colour);

    if (hover) {
        const qreal x = layout.xFor(hover->date);
        QPen rule(Style::withOpacity(Style::secondaryText(palette), Style::Opacity::hoverRule), 1);
        rule.setDashPattern({3, 3});
        painter.setPen(rule);
        painter.drawLine(QPointF(x, layout.plot.top()), QPointF(x, layout.plot.bottom()));
        // A value that is not a number has no place on the scale: rule and readout only.
        const qreal y = std::isfinite(hover->value) ? layout.yFor(hover->value) : layout.plot.top();
        if (std::isfinite(hover->value)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(x, y), pointDiameter / 2, pointDiameter / 2);
        }
        // Kept left of the value axis, so its labels stay readable under the pointer.
        const QRectF tooltipBounds(rect.left(), rect.top(), layout.plot.right() - rect.left(), rect.height());
        paintTooltip(painter, tooltipBounds, QPointF(x, y), *hover, metric, layout.live, palette);
    }
    painter.restore();
}

MetricChart::MetricChart(QList<HistoryPoint> points, Metric metric, qreal height, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), metric_(metric), height_(height)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qCeil(height));
}

void MetricChart::setPoints(const QList<HistoryPoint>& points)
{
    const std::optional<MetricChartLayout> before = std::move(layout_);
    const bool sameSize = layoutSize_ == size();
    const int inkBefore = inkTop_;
    points_ = points;
    layout_.reset();
    const MetricChartLayout& after = layoutForSize(before);
    // A live chart moves its series and time labels on every pass while its value axis mostly
    // holds still: then the axis labels, right of the plot and its line's ink, are left as they
    // are, and so is the plot above the highest ink of the old and the new series, where only the
    // axis's rules lie. Only points in strict date order keep the line inside the plot: one
    // dated after the last (the clock was set back) or two at the same instant take it past the
    // plot's right end.
    const bool inPlot = std::adjacent_find(points_.cbegin(), points_.cend(), [](const HistoryPoint& a, const HistoryPoint& b) {
                            return !(b.date > a.date);
                        }) == points_.cend();
    if (hover_ || !before || !sameSize || !inPlot || before->plot != after.plot || before->valueTicks != after.valueTicks
        || before->valueLabels != after.valueLabels || before->yMax != after.yMax) {
        update();
        return;
    }
    const int top = std::clamp(std::min(inkBefore, inkTop_), 0, height());
    update(QRect(0, top, qFloor(after.plot.right()) + lineInk, height() - top));
}

const MetricChartLayout& MetricChart::layoutForSize() const
{
    return layoutForSize(layout_);
}

const MetricChartLayout& MetricChart::layoutForSize(const std::optional<MetricChartLayout>& previous) const
{
    if (!layout_ || layoutSize_ != size()) {
        const QRectF bounds(rect());
        layout_ = previous ? MetricChartLayout::make(bounds, points_, metric_, *previous)
                           : MetricChartLayout::make(bounds, points_, metric_);
        layoutSize_ = size();
        inkTop_ = seriesInkTop(*layout_, points_);
    }
    return *layout_;
}

QSize MetricChart::sizeHint() const
{
    return QSize(400, qCeil(height_));
}

void MetricChart::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintMetricChart(painter, QRectF(rect()), layoutForSize(), points_, metric_, hover_, palette(), axisText_,
                     QRectF(event->rect()));
}

void MetricChart::mouseMoveEvent(QMouseEvent* event)
{
    const auto date = layoutForSize().dateAt(event->position().x());
    if (!date) return;
    const auto index = ChartMath::nearestIndex(points_, *date);
    std::optional<HistoryPoint> hover;
    if (index) hover = points_[*index];
    if (hover == hover_) return;
    hover_ = hover;
    update();
}

void MetricChart::leaveEvent(QEvent*)
{
    if (!hover_) return;
    hover_.reset();
    update();
}

} // namespace orvalis
