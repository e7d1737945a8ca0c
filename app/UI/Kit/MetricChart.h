#pragma once

#include "app/Core/History/HistoryPoint.h"
#include "app/Core/Model/Metric.h"

#include <QList>
#include <QPalette>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <optional>

class QPainter;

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

    static MetricChartLayout make(const QRectF& rect, const QList<HistoryPoint>& points, Metric metric);
    // The same, taking over from `previous` what new points leave as it was: the value ticks
    // while the scale holds, their labels and the room for them while the ticks hold. A live
    // chart gets new points on every pass, and its value axis mostly stays.
    static MetricChartLayout make(const QRectF& rect, const QList<HistoryPoint>& points, Metric metric,
                                  const MetricChartLayout& previous);
    // The labels of `timeTicks`, as chartTimeLabel() writes them.
    QStringList timeLabels() const;
    qreal xFor(Date date) const;
    qreal yFor(double value) const;
    // The date under a horizontal position; none when there is nothing to map onto.
    std::optional<Date> dateAt(qreal x) const;
};

// A time-axis label at `scale`.
QString chartTimeLabel(Date date, ChartTimeScale scale);
// The readout's time: the time of day with seconds for a live series, else the date and the time.
QString chartReadoutTime(Date date, bool live);
// The value-axis labels of `ticks`: all in the unit of the largest tick, all with as many decimals
// as the finest tick needs ("0 W", "5 W", "10 W"; "0.0 GB", "0.5 GB", "1.0 GB").
QStringList valueAxisLabels(const QList<double>& ticks, Metric metric);

// A metric's chart: area and monotone line on a fixed scale, a trailing value axis, time labels
// below and, for `hover`, a dashed rule, a dot and a tooltip kept inside the chart.
void paintMetricChart(QPainter& painter, const QRectF& rect, const QList<HistoryPoint>& points, Metric metric,
                      const std::optional<HistoryPoint>& hover, const QPalette& palette);
// The same with the layout of `rect` for these points already made. Axis rules and labels
// wholly outside `exposed` (the part the painter draws on; all of it when null) are left out.
void paintMetricChart(QPainter& painter, const QRectF& rect, const MetricChartLayout& layout,
                      const QList<HistoryPoint>& points, Metric metric, const std::optional<HistoryPoint>& hover,
                      const QPalette& palette, const QRectF& exposed = QRectF());

class MetricChart : public QWidget {
public:
    MetricChart(QList<HistoryPoint> points, Metric metric, qreal height, QWidget* parent = nullptr);

    // New points keep the readout: it follows the pointer, not the data.
    void setPoints(const QList<HistoryPoint>& points);
    const QList<HistoryPoint>& points() const { return points_; }
    Metric metric() const { return metric_; }
    const std::optional<HistoryPoint>& hover() const { return hover_; }
    // The layout for the current size and points, made once per change of either.
    const MetricChartLayout& layoutForSize() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The same, made from `previous` as far as it still holds.
    const MetricChartLayout& layoutForSize(const std::optional<MetricChartLayout>& previous) const;

    QList<HistoryPoint> points_;
    Metric metric_;
    qreal height_;
    std::optional<HistoryPoint> hover_;
    mutable std::optional<MetricChartLayout> layout_;
    mutable QSize layoutSize_;
    mutable int inkTop_ = 0; // the highest row the series reaches in the layout last made
};

} // namespace orvalis
