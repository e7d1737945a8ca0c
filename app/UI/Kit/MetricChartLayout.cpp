#include "app/UI/Kit/MetricChartLayout.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/ChartMath.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Typography.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

constexpr int desiredValueTicks = 3;
constexpr int desiredTimeTicks = 5;

bool usesTwelveHourClock()
{
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    return format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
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

// The machine's wall clock at `date`, as Format::localTime() gives it, from the zone's offset the
// chart keeps: converting to local time looks the zone up anew, and no label names the zone.
QDateTime wallClock(Date date)
{
    // Well inside the years a local time converts in.
    constexpr double plainSeconds = 1e11;
    if (!(std::abs(date.secondsSince1970) < plainSeconds)) return Format::localTime(date);
    return QDateTime::fromMSecsSinceEpoch(qint64(date.secondsSince1970 * 1000), Qt::OffsetFromUTC,
                                          chartUtcOffset(date));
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

const QFont& MetricChartLayout::axisFont()
{
    return Typography::font(Typography::TextStyle::caption2);
}

qreal MetricChartLayout::axisLineHeight()
{
    return Typography::lineHeight(Typography::TextStyle::caption2);
}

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
        layout.startUtcOffset = chartUtcOffset(layout.start);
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
    // A live chart shows the same ticks pass after pass, so labels are kept per tick while
    // the zone, the scale and the locale stay as they were. The zone is told by its offsets at
    // both ends of the span (at its start alone for a span of minutes, which a zone's change of
    // offset is too rare to fall into), so a move to another zone shows as soon as chartUtcOffset()
    // sees it.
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
    const int endOffset = spansMinutes ? startUtcOffset : chartUtcOffset(end);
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

std::optional<Date> MetricChartLayout::dateAt(qreal x) const
{
    const double span = end.timeIntervalSince(start);
    if (!(span > 0) || plot.width() <= 0 || !std::isfinite(x)) return std::nullopt;
    return start.addingSeconds((x - plot.left()) / plot.width() * span);
}

int chartUtcOffset(Date date)
{
    struct Kept {
        QByteArray zone;
        double quarter = std::nan("");
        int offset = 0;
        QDeadlineTimer fresh;
    };
    thread_local Kept kept;
    constexpr qint64 keptMSecs = 60'000;
    constexpr double quarterHour = 900;
    const double quarter = std::floor(date.secondsSince1970 / quarterHour);
    QByteArray zone = qgetenv("TZ");
    if (quarter == kept.quarter && zone == kept.zone && !kept.fresh.hasExpired()) return kept.offset;
    // Zones change their offset on a quarter hour, and never twice within one; a rule may put a
    // change anywhere, though, and a quarter whose ends differ is asked about each moment.
    const int first = Format::utcOffset(Date::fromSecondsSince1970(quarter * quarterHour));
    const int last = Format::utcOffset(Date::fromSecondsSince1970((quarter + 1) * quarterHour - 0.001));
    if (!std::isfinite(quarter) || first != last) {
        kept.quarter = std::nan("");
        return Format::utcOffset(date);
    }
    kept = {std::move(zone), quarter, first, QDeadlineTimer(keptMSecs)};
    return first;
}

QString chartTimeLabel(Date date, ChartTimeScale scale)
{
    const QDateTime time = wallClock(date);
    const bool startsDay = time.time() == QTime(0, 0);
    switch (scale) {
    case ChartTimeScale::seconds: return QLocale().toString(time, timeOfDayFormat(true));
    case ChartTimeScale::hours:
        if (!startsDay) return QLocale().toString(time, timeOfDayFormat(false));
        break;
    case ChartTimeScale::days: break;
    }
    return L10n::textLocale().toString(time, QStringLiteral("MMM d"));
}

QString chartReadoutTime(Date date, bool live)
{
    const QDateTime time = wallClock(date);
    if (live) return QLocale().toString(time, timeOfDayFormat(true));
    return L10n::textLocale().toString(time, QStringLiteral("MMM d, ") + timeOfDayFormat(false));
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

} // namespace orvalis
