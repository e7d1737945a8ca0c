#include "app/UI/Kit/MetricChart.h"

#include "app/Core/Model/Format.h"
#include "app/UI/Kit/CardBackground.h"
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
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orvalis {

// A chart filling its own backdrop: the colour, and what lies under its series (that colour and
// the value axis's rules) as it was made last, with what it was made from.
struct ChartBackdrop {
    struct Key {
        QRect pixels;
        QTransform onGround;
        QList<QRectF> rules;
        QRgb ruleColour = 0;
        QRgb colour = 0;
        bool operator==(const Key&) const = default;
    };
    QColor colour;
    Key key;
    LineRaster::Ground ground;
};

namespace {

constexpr qreal axisGap = MetricChartLayout::axisGap;
constexpr qreal pointDiameter = MetricChartLayout::pointDiameter;
constexpr qreal lineWidth = 2;
constexpr qreal tooltipGap = 8;
constexpr qreal tooltipRadius = 8;
constexpr int lineInk = 3; // half the line, its antialiased edge and a pixel to spare

// The series' picture is worked out down to the lowest row of `repaint` above the baseline, the
// rows below it being either below the area or not repainted. Nothing is left out of a repaint
// that reaches the baseline, nor where `repaint` is empty (a whole paint).
QRectF seriesFrame(const QRectF& rect, const QRegion& repaint, qreal baselineY)
{
    if (repaint.isEmpty() || !std::isfinite(baselineY)) return rect;
    const QRect whole = rect.toAlignedRect();
    const int belowArea = std::clamp<qreal>(std::ceil(baselineY), whole.top(), whole.bottom() + 1);
    const QRect above = (repaint & QRect(whole.left(), whole.top(), whole.width(), belowArea - whole.top())).boundingRect();
    QRectF frame = rect;
    frame.setBottom(above.isEmpty() ? rect.top() : std::min<qreal>(rect.bottom(), above.bottom() + 1));
    return frame;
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

// The value axis's rules and labels and the time axis's labels, where they are drawn.
struct AxisMarks {
    QList<QRectF> rules;
    QList<QRectF> valueLabels; // one per value tick
    QList<QRectF> timeLabels;  // one per time tick
    QStringList timeTexts;
};

AxisMarks axisMarks(const QRectF& rect, const MetricChartLayout& layout, const QFont& font, ChartAxisText& axisText)
{
    const qreal lineHeight = MetricChartLayout::axisLineHeight();
    AxisMarks marks;
    for (const double tick : layout.valueTicks) {
        const qreal y = layout.yFor(tick);
        // A half-pixel rule with square ends, filled as the rectangle it covers: stroking it
        // costs ten times as much.
        marks.rules.append(QRectF(layout.plot.left() - 0.25, y - 0.25, layout.plot.width() + 0.5, 0.5));
        marks.valueLabels.append(QRectF(layout.plot.right() + axisGap, y - lineHeight / 2, rect.right(), lineHeight));
    }
    marks.timeTexts = layout.timeLabels();
    for (qsizetype i = 0; i < layout.timeTicks.size(); ++i) {
        const qreal width = axisText.advance(font, marks.timeTexts[i]);
        const qreal x = layout.xFor(Date::fromSecondsSince1970(layout.timeTicks[i]));
        // Centred under its tick, but kept inside the chart at both ends.
        const qreal left = std::clamp(x - width / 2, rect.left(), std::max(rect.left(), layout.plot.right() - width));
        marks.timeLabels.append(QRectF(left, layout.plot.bottom() + axisGap, width + 1, lineHeight));
    }
    return marks;
}

// The device pixels of the series' picture that no label's ink can reach, cut down on the side
// that keeps the most of it, label by label: the series may be painted opaque there, over the
// backdrop and the rules, without covering a label it would blend over. A label moved to a
// whole device pixel moves by less than one.
QRect opaquePart(const QPainter& painter, const LineRaster::Series& series, const AxisMarks& marks, qreal inkReach)
{
    const std::optional<QRect> picture = LineRaster::pictureRect(painter, series);
    if (!picture || picture->isEmpty()) return {};
    QRect part = *picture;
    const QTransform device = painter.deviceTransform();
    const auto area = [](const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); };
    const auto keepClearOf = [&](const QRectF& label) {
        const qreal reach = inkReach + 1;
        const QRect ink = device.mapRect(label.adjusted(-reach, -reach, reach, reach)).toAlignedRect();
        if (!ink.intersects(part)) return;
        const std::array<QRect, 4> cuts{QRect(part.topLeft(), QPoint(part.right(), ink.top() - 1)),
                                        QRect(QPoint(part.left(), ink.bottom() + 1), part.bottomRight()),
                                        QRect(part.topLeft(), QPoint(ink.left() - 1, part.bottom())),
                                        QRect(QPoint(ink.right() + 1, part.top()), part.bottomRight())};
        part = *std::max_element(cuts.cbegin(), cuts.cend(),
                                 [&](const QRect& a, const QRect& b) { return area(a) < area(b); });
    };
    for (const QRectF& label : marks.valueLabels) keepClearOf(label);
    for (const QRectF& label : marks.timeLabels) keepClearOf(label);
    return part.isEmpty() ? QRect() : part;
}

// Fills `repaint` with the backdrop's colour, as the backdrop fills it, but for the whole
// pixels of the painter's coordinates that the series' `opaque` device pixels cover.
void fillBackdrop(QPainter& painter, const QRegion& repaint, const QRect& opaque, const QColor& colour)
{
    QRegion open = repaint;
    if (!opaque.isEmpty()) {
        const QRectF covered = painter.deviceTransform().inverted().mapRect(QRectF(opaque));
        const QPoint topLeft(qCeil(covered.left()), qCeil(covered.top()));
        const QPoint end(qFloor(covered.right()), qFloor(covered.bottom()));
        if (end.x() > topLeft.x() && end.y() > topLeft.y()) open -= QRect(topLeft, end - QPoint(1, 1));
    }
    for (const QRect& rect : open) painter.fillRect(rect, colour);
}

// What lies under the series: the backdrop's colour and the rules over it, in the device pixels
// of `rect`, drawn by the same fills as on the painter at a whole device pixel's move, so that
// every pixel is the same. Made again only when the rules, their colours or the placement change.
void groundFor(ChartBackdrop& backdrop, const QPainter& painter, const QRectF& rect, const QList<QRectF>& rules,
               const QColor& ruleColour)
{
    const QTransform device = painter.deviceTransform();
    const QRect pixels = device.mapRect(rect).toAlignedRect();
    const QTransform onGround = device * QTransform::fromTranslate(-pixels.left(), -pixels.top());
    ChartBackdrop::Key key{pixels, onGround, rules, ruleColour.rgba(), backdrop.colour.rgba()};
    if (key == backdrop.key) return;
    backdrop.key = std::move(key);
    QImage under(pixels.size(), QImage::Format_RGB32);
    under.fill(backdrop.colour);
    {
        QPainter canvas(&under);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.setTransform(onGround);
        for (const QRectF& rule : rules) canvas.fillRect(rule, ruleColour);
    }
    backdrop.ground.setUnder(std::move(under), pixels.topLeft());
}

// Paints the chart; over its own backdrop, `repaint` filled with the backdrop's colour first.
void paintChart(QPainter& painter, const QRectF& rect, const MetricChartLayout& layout,
                const QList<HistoryPoint>& points, Metric metric, const std::optional<HistoryPoint>& hover,
                const QPalette& palette, ChartAxisText& axisText, const QRectF& exposed, ChartBackdrop* backdrop,
                const QRegion& repaint)
{
    // A text's ink may reach a little past its box.
    const auto shows = [&](const QRectF& box, qreal reach) {
        return exposed.isNull() || exposed.intersects(box.adjusted(-reach, -reach, reach, reach));
    };
    painter.save();
    const QColor colour = Style::metricColor(metric, palette);
    const QColor ruleColour = Style::separator(palette);
    const QFont& font = MetricChartLayout::axisFont();
    const qreal textReach = MetricChartLayout::axisLineHeight() / 2;
    painter.setFont(font);
    const AxisMarks marks = axisMarks(rect, layout, font, axisText);

    // The area under the series and its line, rasterised by the kit where the painter allows it.
    // A painter that scales on its own (not just by the screen's ratio) gets Qt's rasteriser.
    const QList<QPointF>& mapped = plotted(layout, points);
    const LineRaster::Series series{monotoneLineFor(painter, mapped), layout.yFor(0),
                                    areaFade(layout.plot, colour, Style::Opacity::chartAreaTop), colour, lineWidth,
                                    seriesFrame(rect, repaint, layout.yFor(0))};
    const bool viaRaster = painter.transform().type() <= QTransform::TxTranslate;
    QRect opaque;
    if (backdrop) {
        if (viaRaster) opaque = opaquePart(painter, series, marks, textReach);
        fillBackdrop(painter, repaint, opaque, backdrop->colour);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < marks.rules.size(); ++i) {
        if (shows(marks.rules[i], 1)) painter.fillRect(marks.rules[i], ruleColour);
        if (!shows(marks.valueLabels[i], textReach)) continue;
        painter.setPen(Style::secondaryText(palette));
        PaintCache::drawText(painter, marks.valueLabels[i], Qt::AlignLeft | Qt::AlignVCenter,
                             layout.valueLabels.value(i));
    }
    painter.setPen(Style::secondaryText(palette));
    for (qsizetype i = 0; i < marks.timeLabels.size(); ++i) {
        if (shows(marks.timeLabels[i], textReach))
            axisText.drawCentred(painter, marks.timeLabels[i], marks.timeTexts[i]);
    }

    LineRaster::Ground* ground = nullptr;
    if (!opaque.isEmpty()) {
        groundFor(*backdrop, painter, rect, marks.rules, ruleColour);
        backdrop->ground.opaque = opaque;
        ground = &backdrop->ground;
    }
    if (!viaRaster || !LineRaster::paint(painter, series, ground)) LineRaster::paintWithQt(painter, series);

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
    paintChart(painter, rect, layout, points, metric, hover, palette, axisText, exposed, nullptr, QRegion());
}

// The curve never rises above its highest point nor falls below its lowest. The top is the
// baseline at the most, so the time labels below are always within. The bottom is out of reach
// unless the area runs from the plot's first column to its last under a line of values that are
// all numbers: two points at least, in strict date order.
MetricChart::Ink MetricChart::inkOf(const MetricChartLayout& layout, const QList<HistoryPoint>& points)
{
    // A value's place moves one way with the value, so the highest place is that of the largest
    // or, on a plot turned upside down, of the smallest value; the lowest the other's.
    double lowest = qInf();
    double highest = -qInf();
    bool inOrder = true;
    bool allNumbers = true;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const HistoryPoint& point = points[i];
        if (i > 0 && !(point.date > points[i - 1].date)) inOrder = false;
        if (!std::isfinite(point.value)) {
            allNumbers = false;
            continue;
        }
        lowest = std::min(lowest, point.value);
        highest = std::max(highest, point.value);
    }
    qreal top = layout.plot.bottom();
    if (highest >= lowest) top = std::min({top, layout.yFor(lowest), layout.yFor(highest)});
    // Far above the scale is the top; held there, a value's place always fits the cast.
    const int inkTop = qFloor(std::max<qreal>(top, -1e6)) - lineInk;
    constexpr int outOfReach = std::numeric_limits<int>::max();
    if (points.size() < 2 || !inOrder || !allNumbers) return {inkTop, outOfReach, inOrder};
    const qreal bottom = std::max(layout.yFor(lowest), layout.yFor(highest));
    if (!(bottom < 1e6)) return {inkTop, outOfReach, inOrder};
    return {inkTop, qCeil(std::max<qreal>(bottom, -1e6)) + lineInk, inOrder};
}

MetricChart::MetricChart(QList<HistoryPoint> points, Metric metric, qreal height, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), metric_(metric), height_(height)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qCeil(height));
}

MetricChart::~MetricChart() = default;

void MetricChart::takeOverBackdrop()
{
    backdrop_ = std::make_unique<ChartBackdrop>();
    setBackdropCover(this, [this] { return QRegion(rect()); });
}

void MetricChart::setPoints(const QList<HistoryPoint>& points)
{
    const std::optional<MetricChartLayout> before = std::move(layout_);
    const bool sameSize = layoutSize_ == size();
    const Ink inkBefore = ink_;
    points_ = points;
    layout_.reset();
    const MetricChartLayout& after = layoutForSize(before);
    // A live chart moves its series and time labels on every pass while its value axis mostly
    // holds still: then the axis labels, right of the plot and its line's ink, are left as they
    // are, and so is the plot above the highest ink of the old and the new series, where only the
    // axis's rules lie, and below their lowest ink down to the baseline, where every row is the
    // area's fill over those rules from the plot's first column to its last, as it was. Only
    // points in strict date order keep the line inside the plot and the area's ends on the
    // plot's: one dated after the last (the clock was set back) or two at the same instant take
    // it past the plot's right end.
    if (hover_ || !before || !sameSize || !ink_.inOrder || before->plot != after.plot || before->valueTicks != after.valueTicks
        || before->valueLabels != after.valueLabels || before->yMax != after.yMax) {
        update();
        return;
    }
    const int width = qFloor(after.plot.right()) + lineInk;
    const int top = std::clamp(std::min(inkBefore.top, ink_.top), 0, height());
    const int bandBottom = std::clamp(std::max(inkBefore.bottom, ink_.bottom), top, height());
    const int labelsTop = std::clamp(qCeil(after.yFor(0)), top, height());
    if (bandBottom >= labelsTop) {
        update(QRect(0, top, width, height() - top));
        return;
    }
    update(QRect(0, top, width, bandBottom - top));
    update(QRect(0, labelsTop, width, height() - labelsTop));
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
        ink_ = inkOf(*layout_, points_);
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
    // The backdrop's colour, as the backdrop would fill it: none while the chart stays see-through.
    const std::optional<QColor> backdrop = backdrop_ ? backdropColor(this) : std::nullopt;
    if (backdrop) backdrop_->colour = *backdrop;
    paintChart(painter, QRectF(rect()), layoutForSize(), points_, metric_, hover_, palette(), axisText_,
               QRectF(event->rect()), backdrop ? backdrop_.get() : nullptr, event->region());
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
