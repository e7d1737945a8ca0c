#include "app/UI/Kit/MetricChart.h"

#include "app/Core/Model/Format.h"
#include "app/Core/Model/L10n.h"
#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "Helper/Shared/Base/Numeric.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

constexpr int desiredValueTicks = 3;
constexpr int desiredTimeTicks = 5;
constexpr qreal axisGap = 6;
constexpr qreal lineWidth = 2;
constexpr qreal pointDiameter = 7.75; // a point mark of area 60
constexpr qreal tooltipGap = 8;
constexpr qreal tooltipRadius = 8;
constexpr int lineInk = 3; // half the line, its antialiased edge and a pixel to spare

const QFont& axisFont()
{
    return Typography::font(Typography::TextStyle::caption2);
}

qreal axisLineHeight()
{
    return Typography::lineHeight(Typography::TextStyle::caption2);
}

bool usesTwelveHourClock()
{
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    return format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

// The highest row the series' line and area can reach: the curve never rises above its highest
// point, and the area reaches from it to the baseline. The baseline at the most, so the time
// labels below are always within.
int seriesInkTop(const MetricChartLayout& layout, const QList<HistoryPoint>& points)
{
    qreal top = layout.plot.bottom();
    for (const HistoryPoint& point : points) {
        if (std::isfinite(point.value)) top = std::min(top, layout.yFor(point.value));
    }
    // Far above the scale is the top; held there, a value's place always fits the cast.
    return qFloor(std::max<qreal>(top, -1e6)) - lineInk;
}

QList<QPointF> plotted(const MetricChartLayout& layout, const QList<HistoryPoint>& points)
{
    QList<QPointF> mapped;
    mapped.reserve(points.size());
    for (const HistoryPoint& point : points) mapped.append({layout.xFor(point.date), layout.yFor(point.value)});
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

struct AxisUnits {
    double base = 0; // 0: the value is never scaled
    QList<QStringView> names;
    bool spaced = true;
};

AxisUnits axisUnits(Metric metric)
{
    switch (metric) {
    case Metric::cpu:
    case Metric::gpu: return {0, {u"%"}, false};
    case Metric::memory: return {1024, {u"B", u"KB", u"MB", u"GB", u"TB"}};
    case Metric::disk:
    case Metric::network: return {1000, {u"B/s", u"kB/s", u"MB/s", u"GB/s"}};
    case Metric::energy: return {0, {u"W"}};
    }
    return {0, {u""}};
}

// Fewest decimals (up to 2) that print every value without rounding it.
int decimalsFor(const QList<double>& values)
{
    for (int decimals = 0; decimals < 2; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        const bool exact = std::all_of(values.cbegin(), values.cend(), [scale](double v) {
            return std::abs(v * scale - std::round(v * scale)) < 1e-6 * std::max(1.0, std::abs(v * scale));
        });
        if (exact) return decimals;
    }
    return 2;
}

ChartTimeScale timeScaleFor(const QList<double>& ticks, bool live)
{
    if (live) return ChartTimeScale::seconds;
    if (ticks.size() >= 2 && ticks[1] - ticks[0] >= 86400) return ChartTimeScale::days;
    return ChartTimeScale::hours;
}

QString timeOfDayFormat(bool seconds)
{
    if (usesTwelveHourClock()) return seconds ? QStringLiteral("h:mm:ss AP") : QStringLiteral("h:mm AP");
    return seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
}

// Memory is shown in binary units, so its ticks are round in those: 512 MB, 1 GB.
double valueTickUnit(Metric metric, double maximum)
{
    if (metric != Metric::memory || !(maximum >= 1024)) return 1;
    double unit = 1;
    while (maximum / unit >= 1024) unit *= 1024;
    return unit;
}

} // namespace

MetricChartLayout MetricChartLayout::make(const QRectF& rect, const QList<HistoryPoint>& points, Metric metric)
{
    return make(rect, points, metric, MetricChartLayout{});
}

MetricChartLayout MetricChartLayout::make(const QRectF& rect, const QList<HistoryPoint>& points, Metric metric,
                                          const MetricChartLayout& previous)
{
    MetricChartLayout layout;
    layout.metric = metric;
    layout.yMax = ChartMath::yMax(metric, points);
    layout.live = ChartMath::isLive(points);
    // A layout made from nothing has no ticks, which no scale gives.
    const bool sameMetric = previous.metric == metric && !previous.valueTicks.isEmpty();
    layout.valueTicks = sameMetric && previous.yMax == layout.yMax
        ? previous.valueTicks
        : ChartMath::valueTicks(layout.yMax, desiredValueTicks, valueTickUnit(metric, layout.yMax));
    if (sameMetric && previous.valueTicks == layout.valueTicks) {
        layout.valueLabels = previous.valueLabels;
        layout.valueLabelWidth = previous.valueLabelWidth;
    } else {
        layout.valueLabels = valueAxisLabels(layout.valueTicks, metric);
        const QFont& font = axisFont();
        for (const QString& label : layout.valueLabels)
            layout.valueLabelWidth = std::max(layout.valueLabelWidth, PaintCache::horizontalAdvance(font, label));
    }
    if (!points.isEmpty()) {
        layout.start = points.first().date;
        layout.end = points.last().date;
        // A single instant still needs a span to map onto.
        if (!(layout.end > layout.start)) {
            layout.start = layout.start.addingSeconds(-1);
            layout.end = layout.end.addingSeconds(1);
        }
        layout.startUtcOffset = Format::utcOffset(layout.start);
        layout.timeTicks = ChartMath::timeTicks(layout.start.secondsSince1970, layout.end.secondsSince1970,
                                                desiredTimeTicks, layout.startUtcOffset);
    }
    layout.timeScale = timeScaleFor(layout.timeTicks, layout.live);

    const qreal lineHeight = axisLineHeight();
    // The leading inset keeps a hover dot on the first point whole.
    const qreal leading = pointDiameter / 2 + 1;
    layout.plot = rect.adjusted(leading, lineHeight / 2, -(layout.valueLabelWidth + axisGap), -(lineHeight + axisGap));
    return layout;
}

QStringList MetricChartLayout::timeLabels() const
{
    // Each label converts its time to the machine's zone, which looks the zone up anew every
    // time. A live chart shows the same ticks pass after pass, so labels are kept per tick while
    // the zone, the scale and the locale stay as they were. The zone is told by its offsets at
    // both ends of the span (at its start alone for a span of minutes, which a zone's change of
    // offset is too rare to fall into), so a move to another zone shows on the next paint.
    struct Kept {
        QLocale locale;
        ChartTimeScale scale = ChartTimeScale::seconds;
        int startOffset = 0;
        int endOffset = 0;
        QHash<double, QString> labels;
    };
    thread_local Kept kept;
    const QLocale locale;
    constexpr double hour = 3600;
    const bool spansMinutes = timeTicks.isEmpty() || end.timeIntervalSince(start) < hour;
    const int endOffset = spansMinutes ? startUtcOffset : Format::utcOffset(end);
    if (kept.locale != locale || kept.scale != timeScale || kept.startOffset != startUtcOffset
        || kept.endOffset != endOffset || kept.labels.size() > 4 * desiredTimeTicks) {
        kept = {locale, timeScale, startUtcOffset, endOffset, {}};
    }
    QStringList labels;
    labels.reserve(timeTicks.size());
    for (const double tick : timeTicks) {
        auto found = kept.labels.constFind(tick);
        if (found == kept.labels.cend())
            found = kept.labels.insert(tick, chartTimeLabel(Date::fromSecondsSince1970(tick), timeScale));
        labels.append(*found);
    }
    return labels;
}

qreal MetricChartLayout::xFor(Date date) const
{
    const double span = end.timeIntervalSince(start);
    if (!(span > 0)) return plot.left();
    return plot.left() + date.timeIntervalSince(start) / span * plot.width();
}

qreal MetricChartLayout::yFor(double value) const
{
    return plot.bottom() - value / yMax * plot.height();
}

std::optional<Date> MetricChartLayout::dateAt(qreal x) const
{
    const double span = end.timeIntervalSince(start);
    if (!(span > 0) || plot.width() <= 0 || !std::isfinite(x)) return std::nullopt;
    return start.addingSeconds((x - plot.left()) / plot.width() * span);
}

QString chartTimeLabel(Date date, ChartTimeScale scale)
{
    const QDateTime time = Format::localTime(date);
    const bool startsDay = time.time() == QTime(0, 0);
    switch (scale) {
    case ChartTimeScale::seconds: return QLocale().toString(time, timeOfDayFormat(true));
    case ChartTimeScale::hours:
        if (!startsDay) return QLocale().toString(time, timeOfDayFormat(false));
        break;
    case ChartTimeScale::days: break;
    }
    return QLocale().toString(time, QStringLiteral("MMM d"));
}

QString chartReadoutTime(Date date, bool live)
{
    const QDateTime time = Format::localTime(date);
    if (live) return QLocale().toString(time, timeOfDayFormat(true));
    return QLocale().toString(time, QStringLiteral("MMM d, ") + timeOfDayFormat(false));
}

QStringList valueAxisLabels(const QList<double>& ticks, Metric metric)
{
    const AxisUnits units = axisUnits(metric);
    double largest = 0;
    for (double tick : ticks) {
        if (std::isfinite(tick)) largest = std::max(largest, std::abs(tick));
    }
    double unit = 1;
    qsizetype index = 0;
    while (units.base > 0 && largest / unit >= units.base && index + 1 < units.names.size()) {
        unit *= units.base;
        ++index;
    }
    QList<double> scaled;
    for (double tick : ticks) {
        if (std::isfinite(tick)) scaled.append(tick / unit);
    }
    const int decimals = decimalsFor(scaled);
    QStringList labels;
    for (double tick : ticks) {
        // A tick that is not a number has no label.
        if (!std::isfinite(tick)) {
            labels.append(QString());
            continue;
        }
        QString label = L10n::fixed(tick / unit + 0.0, decimals);
        if (units.spaced) label += u' ';
        label += units.names[index];
        labels.append(label);
    }
    return labels;
}

void paintMetricChart(QPainter& painter, const QRectF& rect, const QList<HistoryPoint>& points, Metric metric,
                      const std::optional<HistoryPoint>& hover, const QPalette& palette)
{
    paintMetricChart(painter, rect, MetricChartLayout::make(rect, points, metric), points, metric, hover, palette);
}

void paintMetricChart(QPainter& painter, const QRectF& rect, const MetricChartLayout& layout,
                      const QList<HistoryPoint>& points, Metric metric, const std::optional<HistoryPoint>& hover,
                      const QPalette& palette, const QRectF& exposed)
{
    // A text's ink may reach a little past its box.
    const auto shows = [&](const QRectF& box, qreal reach) {
        return exposed.isNull() || exposed.intersects(box.adjusted(-reach, -reach, reach, reach));
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Style::metricColor(metric, palette);
    const QFont& font = axisFont();
    const qreal lineHeight = axisLineHeight();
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
        const qreal width = PaintCache::horizontalAdvance(font, label);
        const qreal x = layout.xFor(Date::fromSecondsSince1970(layout.timeTicks[i]));
        // Centred under its tick, but kept inside the chart at both ends.
        const qreal left = std::clamp(x - width / 2, rect.left(), std::max(rect.left(), layout.plot.right() - width));
        const QRectF box(left, layout.plot.bottom() + axisGap, width + 1, lineHeight);
        if (shows(box, textReach)) PaintCache::drawText(painter, box, Qt::AlignCenter, label);
    }

    const QList<QPointF> mapped = plotted(layout, points);
    QLinearGradient area(layout.plot.topLeft(), layout.plot.bottomLeft());
    area.setColorAt(0, Style::withOpacity(colour, Style::Opacity::chartAreaTop));
    area.setColorAt(1, Style::withOpacity(colour, 0));
    paintSeries(painter, rect, mapped, layout.yFor(0), area, colour);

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
    paintMetricChart(painter, QRectF(rect()), layoutForSize(), points_, metric_, hover_, palette(), QRectF(event->rect()));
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
