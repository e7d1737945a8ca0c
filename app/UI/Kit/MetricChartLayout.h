#pragma once

#include "app/Core/History/HistoryPoint.h"
#include "app/Core/Values/Metric.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <optional>

namespace orvalis {

// How finely the time axis is labelled: seconds for a live window, the time of day for ticks
// hours apart (the date where a day begins), the date alone for ticks a day or more apart.
enum class ChartTimeScale { seconds, hours, days };

// Where a metric chart puts things inside its rectangle: the plot, its date and value domains,
// and the axis positions. Shared by painting and by the pointer readout.
struct MetricChartLayout {
    QRectF plot;
    Date start;
    Date end;
    double yMax = 1;
    bool live = true;
    QList<double> valueTicks;
    QStringList valueLabels; // one per value tick, in one unit and one precision
    QList<double> timeTicks;
    ChartTimeScale timeScale = ChartTimeScale::seconds;
    int startUtcOffset = 0; // the machine's zone at `start`, in seconds east of UTC
    Metric metric = Metric::cpu;
    qreal valueLabelWidth = 0; // the widest value label

    // Room between the plot and the axis labels.
    static constexpr qreal axisGap = 6;
    // A hover mark's width, which the plot leaves room for at its leading end.
    static constexpr qreal pointDiameter = 7.75; // a point mark of area 60
    static const QFont& axisFont();
    static qreal axisLineHeight();

    static MetricChartLayout make(const QRectF& rect, const QList<HistoryPoint>& points, Metric metric);
    // The same, taking over from `previous` what new points leave as it was: the value ticks
    // while the scale holds, their labels and the room for them while the ticks hold. A live
    // chart gets new points on every pass, and its value axis mostly stays.
    static MetricChartLayout make(const QRectF& rect, const QList<HistoryPoint>& points, Metric metric,
                                  const MetricChartLayout& previous);
    // The labels of `timeTicks`, as chartTimeLabel() writes them.
    QStringList timeLabels() const;
    // Inline: a chart maps every point through these on every pass.
    qreal xFor(Date date) const
    {
        const double span = end.timeIntervalSince(start);
        if (!(span > 0)) return plot.left();
        return plot.left() + date.timeIntervalSince(start) / span * plot.width();
    }
    qreal yFor(double value) const { return plot.bottom() - value / yMax * plot.height(); }
    // The date under a horizontal position; none when there is nothing to map onto.
    std::optional<Date> dateAt(qreal x) const;
};

// The machine zone's offset from UTC at `date`, in seconds east, as Format::utcOffset() gives it.
// Asking the zone reads the status of its file and converts the time; a live chart asks on every
// pass for a start a few seconds on. An answer holds for the rest of its quarter hour, where the
// zone gives the quarter's two ends the same offset, while TZ stays as it was, for a minute at most.
int chartUtcOffset(Date date);
// A time-axis label at `scale`.
QString chartTimeLabel(Date date, ChartTimeScale scale);
// The readout's time: the time of day with seconds for a live series, else the date and the time.
QString chartReadoutTime(Date date, bool live);
// The value-axis labels of `ticks`: all in the unit of the largest tick, all with as many decimals
// as the finest tick needs ("0 W", "5 W", "10 W"; "0.0 GB", "0.5 GB", "1.0 GB").
QStringList valueAxisLabels(const QList<double>& ticks, Metric metric);

} // namespace orvalis
