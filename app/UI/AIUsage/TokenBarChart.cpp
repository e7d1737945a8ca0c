/*
 * Paints tokens per day as stacked bars, through a static paint that draws into any painter and
 * rect; the widget's paintEvent hands it the Data stored by setData. Paint first lays out the
 * legend, because its height shrinks the plot. It then maps each point's local calendar day to a
 * slot, sums each slot's stack, and derives the axis ticks from the tallest stack. The plot leaves
 * room for tick labels on the right and for day labels and the legend below. Bars are drawn as
 * rounded outlines used as a clip path, and each series fills its segment on top of the last.
 */
#include "app/UI/AIUsage/TokenBarChart.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

// The tick count asked of ChartMath::valueTicks; axisTicks may add more to reach the tallest bar.
constexpr int desiredTicks = 3;
constexpr qreal axisGap = 6;
constexpr qreal legendGap = 10;
// For example, a 50-pixel slot gives a 31-pixel bar, and a 70-pixel slot gives 43, which widestBar
// caps at 36.
constexpr qreal barShare = 0.62;   // of a day's slot
constexpr qreal widestBar = 36;
constexpr qreal barRadius = 3;

// seriesColor wraps indexes into these eight entries, so the ninth series takes the first colour
// again.
constexpr Style::NamedColor seriesCycle[] = {
    Style::NamedColor::blue,   Style::NamedColor::green, Style::NamedColor::orange, Style::NamedColor::purple,
    Style::NamedColor::red,    Style::NamedColor::teal,  Style::NamedColor::yellow, Style::NamedColor::pink,
};

// Slots and points are matched by this local date, so the time of day within a day never affects
// which slot a point lands in.
QDate localDay(Date date)
{
    return Format::localTime(date).date();
}

QFont axisFont()
{
    return Typography::font(Typography::TextStyle::caption2);
}

struct LegendEntry {
    QString name;
    QColor color;
    QRectF area; // dot and text
};

// Lays the legend out in rows from the left, wrapping at the chart's width; returns its height.
qreal layOutLegend(QList<LegendEntry>& entries, const QRectF& rect, const QFontMetricsF& metrics)
{
    // Each legend row is as tall as the taller of the text and the dot.
    const qreal lineHeight = std::max(metrics.height(), Style::Size::legendDot);
    qreal x = rect.left();
    qreal y = 0;
    for (LegendEntry& entry : entries) {
        const qreal width = Style::Size::legendDot + Style::Size::legendDotSpacing + metrics.horizontalAdvance(entry.name);
        // A row wraps only after it already holds an entry, so an entry wider than the whole rect
        // takes its own row instead of wrapping forever.
        if (x > rect.left() && x + width > rect.right()) {
            x = rect.left();
            y += lineHeight + 4;
        }
        // The y values here are measured from the legend's own top; paint later shifts them down
        // to sit above rect.bottom().
        entry.area = QRectF(x, y, width, lineHeight);
        x += width + Style::Size::legendEntrySpacing;
    }
    // With no entries the height is zero, and paint then reserves no legend gap either.
    return entries.isEmpty() ? 0 : y + lineHeight;
}

} // namespace

TokenBarChart::TokenBarChart(qreal height, QWidget* parent) : QWidget(parent), height_(height)
{
    setFixedHeight(qRound(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TokenBarChart::setData(Data data)
{
    data_ = std::move(data);
    update();
}

QColor TokenBarChart::seriesColor(qsizetype index, const QPalette& palette)
{
    constexpr qsizetype count = std::size(seriesCycle);
    // The double modulo keeps negative indexes in range: with a count of 8, index -1 gives -1 % 8
    // = -1, then +8 = 7, then % 8 = 7.
    return Style::color(seriesCycle[((index % count) + count) % count], palette);
}

QList<double> TokenBarChart::axisTicks(double maximum)
{
    QList<double> ticks = ChartMath::valueTicks(maximum, desiredTicks);
    // With fewer than two ticks there is no step to extend by, so the ticks are returned as they
    // are.
    if (ticks.size() < 2) return ticks;
    // The scale ends on a round value at or above the tallest bar.
    const double step = ticks[1] - ticks[0];
    while (ticks.last() < maximum) ticks.append(ticks.last() + step);
    return ticks;
}

QList<Date> TokenBarChart::daySlots(Date firstDay, int count)
{
    QList<Date> days;
    const QDate first = localDay(firstDay);
    for (int i = 0; i < count; ++i) {
        // Counting whole calendar days from a QDate and taking startOfDay keeps each slot on local
        // midnight, even across days of 23 or 25 hours.
        const QDateTime start = first.addDays(i).startOfDay();
        days.append(Date::fromSecondsSince1970(double(start.toMSecsSinceEpoch()) / 1000));
    }
    return days;
}

void TokenBarChart::paint(QPainter& painter, const QRectF& rect, const Data& data, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = axisFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);

    const QStringList series = AIUsageFigures::seriesNames(data.points);
    QList<LegendEntry> legend;
    for (qsizetype i = 0; i < series.size(); ++i) legend.append({series[i], seriesColor(i, palette), {}});
    const qreal legendHeight = layOutLegend(legend, rect, metrics);

    // Stacked totals per day slot.
    const QList<Date> days = daySlots(data.firstDay, std::max(data.days, 1));
    QHash<QDate, qsizetype> slotOf;
    // Points whose local day is not in the window find no slot and are left out of both the totals
    // and the bars.
    for (qsizetype i = 0; i < days.size(); ++i) slotOf.insert(localDay(days[i]), i);
    QList<double> stacked(days.size(), 0.0);
    for (const AIUsageFigures::DayPoint& point : data.points) {
        const auto slot = slotOf.constFind(localDay(point.day));
        if (slot != slotOf.constEnd()) stacked[*slot] += double(point.tokens);
    }
    const double tallest = stacked.isEmpty() ? 0 : *std::max_element(stacked.cbegin(), stacked.cend());
    const QList<double> ticks = axisTicks(tallest);
    // A fallback top of 1 keeps yFor's division defined when the axis has no scale.
    const double top = ticks.size() >= 2 ? ticks.last() : 1;

    qreal labelWidth = 0;
    for (double tick : ticks) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(Format::tokens(qint64(tick))));
    const qreal legendSpace = legendHeight > 0 ? legendHeight + legendGap : 0;
    // Half a line on top keeps the highest tick label inside the rect; the right inset holds the
    // tick labels, and the bottom inset holds the day labels and the legend.
    const QRectF plot = rect.adjusted(0, metrics.height() / 2, -(labelWidth + axisGap),
                                      -(metrics.height() + axisGap + legendSpace));
    // Maps 0 to the plot's bottom and top to its top; for example, with a 100-pixel plot and top
    // 300000, a value of 150000 sits 50 pixels above the bottom.
    const auto yFor = [&](double value) { return plot.bottom() - value / top * plot.height(); };

    for (double tick : ticks) {
        const qreal y = yFor(tick);
        painter.setPen(QPen(Style::separator(palette), 0.5));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        // Fractional ticks get a grid line but no label, because the labels show whole tokens.
        if (tick != std::floor(tick)) continue;
        painter.setPen(Style::secondaryText(palette));
        painter.drawText(QRectF(plot.right() + axisGap, y - metrics.height() / 2, labelWidth + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, Format::tokens(qint64(tick)));
    }
    if (ticks.isEmpty()) {
        painter.setPen(QPen(Style::separator(palette), 0.5));
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    }

    const qreal slotWidth = plot.width() / qreal(days.size());
    const qreal barWidth = std::min(slotWidth * barShare, widestBar);
    const int stride = std::max(data.stride, 1);
    painter.setPen(Style::secondaryText(palette));
    for (qsizetype i = 0; i < days.size(); ++i) {
        // Counted back from today, so the newest day always carries a label.
        if ((days.size() - 1 - i) % stride != 0) continue;
        const QString label = L10n::textLocale().toString(localDay(days[i]), QStringLiteral("MMM d"));
        const qreal width = metrics.horizontalAdvance(label);
        const qreal centre = plot.left() + (qreal(i) + 0.5) * slotWidth;
        // The label stays inside the rect on the left and ends before the plot's right edge; the
        // max keeps the clamp's bounds in order when a label is wider than the space it has.
        const qreal left = std::clamp(centre - width / 2, rect.left(), std::max(rect.left(), plot.right() - width));
        painter.drawText(QRectF(left, plot.bottom() + axisGap, width + 1, metrics.height()), Qt::AlignCenter, label);
    }

    // Segments stack from the bottom in series order; each bar's top corners are rounded.
    QPainterPath barShapes;
    for (qsizetype i = 0; i < days.size(); ++i) {
        // The negated test also skips NaN totals.
        if (!(stacked[i] > 0)) continue;
        const qreal x = plot.left() + (qreal(i) + 0.5) * slotWidth - barWidth / 2;
        // Reaches below the baseline so only the top corners show their rounding.
        barShapes.addRoundedRect(QRectF(x, yFor(stacked[i]), barWidth, plot.bottom() - yFor(stacked[i]) + barRadius),
                                 barRadius, barRadius);
    }
    painter.save();
    // Clipping to the rounded outlines gives the square segment rectangles drawn below their
    // rounded tops.
    painter.setClipPath(barShapes);
    painter.setPen(Qt::NoPen);
    // The running height of each slot, so that every segment starts where the previous series
    // ended.
    QList<double> filled(days.size(), 0.0);
    for (qsizetype s = 0; s < series.size(); ++s) {
        painter.setBrush(legend[s].color);
        for (const AIUsageFigures::DayPoint& point : data.points) {
            if (point.series != series[s] || point.tokens <= 0) continue;
            const auto slot = slotOf.constFind(localDay(point.day));
            if (slot == slotOf.constEnd()) continue;
            const qreal x = plot.left() + (qreal(*slot) + 0.5) * slotWidth - barWidth / 2;
            const qreal bottom = yFor(filled[*slot]);
            filled[*slot] += double(point.tokens);
            painter.drawRect(QRectF(x, yFor(filled[*slot]), barWidth, bottom - yFor(filled[*slot])));
        }
    }
    painter.restore();

    for (const LegendEntry& entry : legend) {
        // The legend's areas are moved from its own top to the strip at the bottom of the rect.
        const QRectF area = entry.area.translated(0, rect.bottom() - legendHeight);
        const QRectF dot(area.left(), area.center().y() - Style::Size::legendDot / 2, Style::Size::legendDot,
                         Style::Size::legendDot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(entry.color);
        painter.drawEllipse(dot);
        painter.setPen(Style::secondaryText(palette));
        painter.drawText(QRectF(dot.right() + Style::Size::legendDotSpacing, area.top(),
                                area.right() - dot.right(), area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, entry.name);
    }
    painter.restore();
}

QSize TokenBarChart::sizeHint() const
{
    return {480, qRound(height_)};
}

void TokenBarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Draws through the static paint with the widget's own rect, data and palette.
    paint(painter, QRectF(rect()), data_, palette());
}

} // namespace orvalis
